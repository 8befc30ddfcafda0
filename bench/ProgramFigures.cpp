#include "ProgramFigures.h"

#include <unistd.h>
#include <QAbstractButton>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

#include "FaultyFileSystem.h"
#include "Floors.h"
#include "FolderScanner.h"
#include "MainWindowDriver.h"
#include "RunSampler.h"
#include "SharedState.h"
#include "log/RunLog.h"

namespace zentabi::bench {

namespace {

// A run from Start against the bare loop that also writes the plan ahead and
// flushes it once, as any run that can be taken back after a kill must.
constexpr double kJournaledTarget = 1.15;

// The comma, where one is wanted, is part of what: "abort part-way," and 1000 give "abort
// part-way, 1000 files".
std::string Label(const char* what, int size) {
  return std::string(what) + " " + std::to_string(size) + " files";
}

// Counts the calling thread alone, so it must be read on the UI thread to give the UI thread's
// share.
double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Check(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("bench check failed: " + what);
}

// A folder of size files listed in the main window, its plan ready for the
// floor's loop.
struct ListedFolder {
  std::unique_ptr<ScratchFolder> folder;
  std::unique_ptr<ScratchFolder> logs;
  Moves moves;

  // Must run again before each timed run, since a run moves the files out of the folder and leaves
  // the plan spent.
  void Make(MainWindowDriver& driver, int size) {
    folder = std::make_unique<ScratchFolder>("program");
    logs = std::make_unique<ScratchFolder>("log");
    folder->Fill(size);
    driver.ClearList();
    driver.ShowFolder(folder->FolderText());
    Check(g_nFileCount == size && driver.ShownRows() == size, "the window lists every file");
    // The plan is copied now, while the list is fresh, for the floors to replay. The sync after it
    // writes the new files out beforehand, so that their write-back does not fall into the timed
    // part.
    moves = driver.PlanMoves();
    ::sync();
  }
  void Remove() {
    folder.reset();
    logs.reset();
    moves.clear();
  }
};

}  // namespace

void AddProgramScanFigures(Table& table, int size, int repeats, double target) {
  Progress(Label("program scan and list fill,", size));
  auto driver = std::make_unique<MainWindowDriver>();
  ScratchFolder folder("program-scan");
  folder.Fill(size);
  double longestGapMs = 0, longestBusyMs = 0;
  int32_t shown = 0;
  Pair pair = MeasurePair(
      repeats,
      [&] {
        // A new window each time: the room for the row choices stays in the list.
        driver.reset();
        driver = std::make_unique<MainWindowDriver>();
      },
      [&] {
        UiStallSampler sampler;
        driver->ShowFolder(folder.FolderText());
        driver->RoomForChoices();
        longestGapMs = std::max(longestGapMs, sampler.LongestGapMs());
        longestBusyMs = std::max(longestBusyMs, sampler.LongestBusyMs());
        shown = driver->ShownRows();
      },
      [&] { ScanFloor(folder.Path()); }, [] {});
  Check(g_nFileCount == size && shown == size, "the list shows every row");
  table.Add(Label("program scan and list fill,", size), pair, 1e3, "ms", target);
  table.AddValue(Label("program scan: longest UI stall, 10 ms samples (worst),", size), longestGapMs, "ms",
                 Table::Limit::kAtMost, 50);
  table.AddValue(Label("program scan: most UI thread CPU between samples (worst),", size), longestBusyMs,
                 "ms", Table::Limit::kAtMost, 0);
}

void AddIdleStallFigures(Table& table) {
  Progress("the window idle for 5 s");
  MainWindowDriver driver;
  UiStallSampler sampler;
  // The sampler's own 10 ms timer keeps waking the loop below, so WaitForMoreEvents cannot sleep
  // far past the deadline.
  const int64_t until = NowNs() + 5'000'000'000;
  while (NowNs() < until) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  table.AddValue("window idle 5 s: longest gap between 10 ms samples (the machine's own)",
                 sampler.LongestGapMs(), "ms", Table::Limit::kAtMost, 0);
}

void AddSlowFileSystemFigures(Table& table, int entries) {
  Progress(Label("slow file system (1 ms a call), scan of", entries));
  MainWindowDriver driver;
  ScratchFolder folder("program-slow");
  folder.Fill(entries);
  ScratchFolder other("program-slow-other");
  other.Fill(10);
  FaultyFileSystem slow;
  // The sleep falls on whichever thread makes the call, so a file call made on the UI thread would
  // show as a stall.
  slow.BeforeEachCall([](FsCall) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });

  // The whole scan of the slow folder, the window watched throughout.
  driver.Window().SetScanFileSystem(slow);
  driver.ClearList();
  UiStallSampler sampler;
  const double scanSeconds = Seconds([&] { driver.ShowFolder(folder.FolderText()); });
  // Both figures run up to the moment they are read, so they are taken before the checks add time
  // of their own.
  const double longestGapMs = sampler.LongestGapMs();
  const double longestBusyMs = sampler.LongestBusyMs();
  Check(g_nFileCount == entries && driver.ShownRows() == entries, "the slow scan lists every file");

  // A new folder typed while the slow scan reads: how soon the old scan lets go.
  std::vector<double> cancels;
  for (int repeat = 0; repeat < 5; ++repeat) {
    driver.Window().SetScanFileSystem(slow);
    driver.ClearList();
    driver.TypeFolder(folder.FolderText());
    // With at least 1 ms spent on each call, 300 ms covers at most about 300 calls. The folder
    // must need clearly more than that, or the check below finds the scan already over.
    const int64_t until = NowNs() + 300'000'000;  // well into the listing
    while (NowNs() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Check(driver.Scanning() && FolderScanner::WorkersRunning() == 1, "the slow scan still reads");
    // The new folder is read at normal speed, so that the time measured is mostly the old
    // worker's.
    driver.Window().SetScanFileSystem(PosixFileSystem());
    const int64_t typedNs = NowNs();
    driver.TypeFolder(other.FolderText());
    // The new scan's own worker ends quickly; the old one at its next entry.
    while (FolderScanner::WorkersRunning() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    cancels.push_back(static_cast<double>(NowNs() - typedNs) / 1e6);
    // Waits for the new list to be shown in full, so that the next round starts from a settled
    // window.
    driver.ShowFolder(other.FolderText());
    Check(g_nFileCount == 10, "the new folder is listed");
  }
  // slow is declared after driver and is therefore destroyed first; the window must not be left
  // using it.
  driver.Window().SetScanFileSystem(PosixFileSystem());
  table.AddValue(Label("slow file system: scan and list fill,", entries), scanSeconds * 1e3, "ms",
                 Table::Limit::kAtMost, 0);
  table.AddValue(Label("slow file system: longest UI stall throughout,", entries), longestGapMs, "ms",
                 Table::Limit::kAtMost, 50);
  table.AddValue(Label("slow file system: most UI thread CPU between samples,", entries), longestBusyMs, "ms",
                 Table::Limit::kAtMost, 0);
  table.AddValue("slow file system: new folder typed to the old scan's end (worst)",
                 *std::max_element(cancels.begin(), cancels.end()), "ms", Table::Limit::kAtMost, 50);
}

void AddProgramRunFigures(Table& table, int size, int repeats, double target) {
  Progress(Label("program run from Start,", size));
  MainWindowDriver driver;
  ListedFolder listed;
  // The cleanup step below serves the floors too, and they fill no Result cells. This flag limits
  // the check of the cells to the window's own runs.
  bool oursRan = false;
  double longestGapMs = 0, barStillMs = 0, labelStillMs = 0, behindMs = 0;
  std::vector<double> uiShares;
  // The results come back in the order of the floors listed: pairs[0] is against the plain loop,
  // pairs[1] against the journaled one.
  const std::vector<Pair> pairs = MeasurePairs(
      repeats, [&] { listed.Make(driver, size); },
      [&] {
        RunSampler sampler;
        const double cpuBefore = ThreadCpuSeconds();
        const int64_t startNs = NowNs();
        driver.RunFromStart(listed.logs->Path());
        // CPU seconds are scaled to nanoseconds before dividing: 0.5 s of CPU in a run of 2 s
        // gives 0.5e9 / 2e9 = 0.25, shown as 25 %.
        uiShares.push_back((ThreadCpuSeconds() - cpuBefore) * 1e9 / static_cast<double>(NowNs() - startNs));
        oursRan = true;
        longestGapMs = std::max(longestGapMs, sampler.LongestGapMs());
        // A negative reading means that no sample saw the worker run. It becomes 1e9 ms, which max
        // then carries through later repeats, so a run that went unobserved cannot pass for a
        // smooth one.
        barStillMs =
            sampler.LongestBarStillMs() < 0 ? 1e9 : std::max(barStillMs, sampler.LongestBarStillMs());
        labelStillMs =
            sampler.LongestLabelStillMs() < 0 ? 1e9 : std::max(labelStillMs, sampler.LongestLabelStillMs());
        behindMs = sampler.LongestBehindMs() < 0 ? 1e9 : std::max(behindMs, sampler.LongestBehindMs());
      },
      {[&] { RunFloor(listed.folder->Path(), listed.moves, LogPathFor(listed.logs->Path())); },
       [&] { JournaledRunFloor(listed.folder->Path(), listed.moves, LogPathFor(listed.logs->Path())); }},
      [&] {
        if (oursRan) Check(driver.RowsWithResult("OK") == size && g_nFailures == 0, "every row ends OK");
        oursRan = false;
        listed.Remove();
      });
  // The target is set for 100,000 files: on a short run, the window's 100 ms
  // ticks before the worker starts and after it ends weigh too much.
  table.Add(Label("program run from Start to window end,", size), pairs[0], 1e3, "ms",
            size >= 100000 ? target : 0);
  table.Add(Label("program run against the journaled floor,", size), pairs[1], 1e3, "ms",
            size >= 100000 ? kJournaledTarget : 0);
  table.AddValue(Label("program run: longest UI stall, 10 ms samples (worst),", size), longestGapMs, "ms",
                 Table::Limit::kAtMost, 50);
  // Standing still also holds the worker's own waits, such as the disk's
  // flush before the first file moves, which on a run of a million files
  // may follow a busy disk; being behind is the window's alone.
  const double stillTarget = size > 100000 ? 0 : 100;
  table.AddValue(Label("program run: longest the bar stood still (worst),", size), barStillMs, "ms",
                 Table::Limit::kAtMost, stillTarget);
  table.AddValue(Label("program run: longest the label stood still (worst),", size), labelStillMs, "ms",
                 Table::Limit::kAtMost, stillTarget);
  table.AddValue(
      Label("program run: longest the window showed an older bar or label than the worker's (worst),", size),
      behindMs, "ms", Table::Limit::kAtMost, 100);
  table.AddValue(Label("program run: UI thread's CPU time / run time (median),", size),
                 Median(uiShares) * 100, "%", Table::Limit::kAtMost, 0);
}

void AddAbortFigures(Table& table, int size) {
  Progress(Label("abort part-way,", size));
  std::vector<double> latencies, closings;
  for (int repeat = 0; repeat < 3; ++repeat) {
    // A new window for each repeat, because resultsWritten and lastResultNs start at zero only in
    // a new one.
    MainWindowDriver driver;
    ListedFolder listed;
    listed.Make(driver, size);
    RunSampler sampler;
    // Stays 0 if Cancel was never pressed, which the check after the run relies on.
    std::atomic<int64_t> pressNs{0};
    std::atomic<bool> ended{false};
    // Presses Cancel from outside the UI thread once half the rows are
    // done, so that the press waits in the UI thread's queue as a user's
    // would, whatever the UI thread is busy with.
    std::thread presser([&] {
      WatchedSorterDlg& window = driver.Window();
      // The button is null until a sample has found the progress window up, so both conditions are
      // needed before pressing.
      while (!ended && (window.resultsWritten.load(std::memory_order_acquire) < size / 2 ||
                        sampler.CancelButton() == nullptr)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      // The run finished before a press was possible; pressNs stays 0 and the check fails the
      // benchmark.
      if (ended) return;
      // Stamped before the click is posted, so the latency includes the wait in the event queue.
      pressNs = NowNs();
      // Queued, so that the click itself runs on the UI thread, which owns the button.
      QMetaObject::invokeMethod(sampler.CancelButton(), &QAbstractButton::click, Qt::QueuedConnection);
    });
    driver.RunFromStart(listed.logs->Path());
    const int64_t endedNs = NowNs();
    // Set before the join: without it the thread would wait forever if the run ended short of half
    // the rows.
    ended = true;
    presser.join();

    const int32_t written = driver.Window().resultsWritten;
    Check(pressNs != 0 && written < size, "the abort stopped the run");
    // The two counts must add up to size, so no row may hold any other result, such as an error.
    Check(driver.RowsWithResult("OK") == written && driver.RowsWithResult("") == size - written,
          "rows after the abort keep an empty Result");
    // The last row may be written just before the press is stamped, which would give a negative
    // latency; that counts as 0. A press at 5,000,000 ns and a last row at 8,000,000 ns give 3 ms.
    latencies.push_back(static_cast<double>(std::max<int64_t>(0, driver.Window().lastResultNs - pressNs)) /
                        1e6);
    closings.push_back(static_cast<double>(endedNs - pressNs) / 1e6);
    listed.Remove();
  }
  table.AddValue("abort: Cancel pressed to the worker's last row (median)", Median(latencies), "ms",
                 Table::Limit::kAtMost, 100);
  table.AddValue("abort: Cancel pressed to the window's end (median)", Median(closings), "ms",
                 Table::Limit::kAtMost, 0);
}

}  // namespace zentabi::bench
