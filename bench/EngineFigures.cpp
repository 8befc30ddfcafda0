/*
 * Times the engine's scans, runs, undo and copies inside the bench's own process and adds them to
 * the table, mostly as ratios to a floor. A scan fills a VectorPlanList; a run then reads its rows
 * from that list, and the floor takes its moves from the same one, so both do the same work. Hence
 * the order in each setup: fill the folder, scan it, and only then run. Undo goes one step further
 * and completes a run in its setup, so that there is a journal to take back. Failed checks throw,
 * which keeps a run that did less work out of the figures.
 */
#include "EngineFigures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "FaultyFileSystem.h"
#include "Floors.h"
#include "JapaneseNames.h"
#include "LoopFileSystem.h"
#include "files/FileServices.h"
#include "files/TemporaryCopyName.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"
#include "undo/UndoRun.h"

namespace zentabi::bench {

namespace {

// The plan list as the window's row store holds it: raw cells in a vector.
class VectorPlanList : public PlanList {
 public:
  // One list serves many scans, so names, flags and identities are emptied together;
  // m_leaveOutEvery stays as it was set.
  void RemoveAllRows() override {
    m_rows.clear();
    m_flags.clear();
    m_identities.clear();
  }
  int32_t AppendRow(const std::string& fileName) override {
    m_rows.push_back({fileName, {}, {}, {}});
    // The returned index is the row number the setters take; they do not check it, so a row must
    // be appended before its cells are set.
    return static_cast<int32_t>(m_rows.size() - 1);
  }
  void SetIndexFolder(int32_t row, const std::string& indexFolder) override { m_rows[row][1] = indexFolder; }
  void SetReading(int32_t row, const std::string& reading) override { m_rows[row][kColumnReading] = reading; }
  void EnableStart() override {}
  std::string ReadCell(int32_t row, int column) override { return m_rows[row][column]; }
  void SetResult(int32_t row, const std::string& text) override { m_rows[row][2] = text; }
  // Each call adds an entry, whatever the flags are, so FlaggedRows counts calls: a row flagged
  // twice would count twice.
  void SetPlanFlags(int32_t row, PlanFlags flags) override { m_flags.emplace_back(row, flags); }
  // Kept as the main window keeps them.
  void SetIdentity(int32_t row, const FileIdentity& identity) override {
    // Grows on demand, so identities may arrive for some rows only; rows passed over hold a
    // default FileIdentity.
    if (static_cast<size_t>(row) >= m_identities.size()) m_identities.resize(static_cast<size_t>(row) + 1);
    m_identities[static_cast<size_t>(row)] = identity;
  }
  bool ReadIdentity(int32_t row, FileIdentity& out) override {
    if (static_cast<size_t>(row) >= m_identities.size()) return false;
    out = m_identities[static_cast<size_t>(row)];
    // An inode of 0 means that no identity is known. out has been written even then, whereas a row
    // beyond the end leaves it untouched.
    return out.inode != 0;
  }
  RowChoice ReadChoice(int32_t row) override {
    RowChoice choice;
    // With n = 10 the rows 0, 10, 20 and so on are left out. Testing for n above 0 first keeps the
    // remainder from dividing by zero.
    choice.leftOut = m_leaveOutEvery > 0 && row % m_leaveOutEvery == 0;
    return choice;
  }
  // One row in every n left out from here on (0: none), as a user's boxes.
  void LeaveOutEvery(int n) { m_leaveOutEvery = n; }
  int32_t Count() const { return static_cast<int32_t>(m_rows.size()); }
  size_t FlaggedRows() const { return m_flags.size(); }
  // The rows that go.
  Moves AsMoves() {
    Moves moves;
    for (size_t row = 0; row < m_rows.size(); ++row) {
      // Asks ReadChoice as the engine's caller would, so the floor moves exactly the rows that are
      // not left out.
      if (!ReadChoice(static_cast<int32_t>(row)).leftOut) moves.emplace_back(m_rows[row][0], m_rows[row][1]);
    }
    return moves;
  }

 private:
  // Cell 0 is the file name, 1 the index folder and 2 the result; the reading sits at
  // kColumnReading, which must stay below 4.
  std::vector<std::array<std::string, 4>> m_rows;
  std::vector<std::pair<int32_t, PlanFlags>> m_flags;
  std::vector<FileIdentity> m_identities;
  int m_leaveOutEvery = 0;
};

class QuietProgressView : public ProgressView {
 public:
  void SetCurrentFile(const std::string& name) override {
    // An empty label marks the first call, so a view can time one run only and each run needs a
    // new one. If no row is announced, firstRow stays at the clock's epoch.
    if (m_label.empty()) firstRow = std::chrono::steady_clock::now();
    m_label = name;
  }
  // When the first row began: the journal and its plan are written before.
  std::chrono::steady_clock::time_point firstRow;
  void SetBarPosition(int32_t position) override { m_position = position; }
  void ShowMessage(const std::string&) override {}
  void OpenWithShell(const std::string&) override {}

 private:
  std::string m_label;
  int32_t m_position = 0;
};

// Fewer repeats as the folder grows: 1,000,000 files give 3, 100,000 give 5, 10,000 give 7 and
// smaller ones 9. All are odd, as is twice the number plus one for scans, so a median has a middle
// value.
int Repeats(int size) {
  return size >= 1000000 ? 3 : size >= 100000 ? 5 : size >= 10000 ? 7 : 9;
}

std::string Label(const char* what, int size) {
  return std::string(what) + " " + std::to_string(size) + " files";
}

}  // namespace

void AddScanFigures(Table& table, const std::vector<int>& sizes) {
  FileServices services;
  const CodePage& codePage = ActiveCodePage();
  for (int size : sizes) {
    ScratchFolder folder("scan");
    folder.Fill(size);
    VectorPlanList list;
    // A scan leaves the folder as it was, so the folder is filled once per size and setup and
    // teardown do nothing.
    Pair pair = MeasurePair(
        Repeats(size) * 2 + 1, [] {}, [&] { ScanFolder(folder.FolderText(), list, services, codePage); },
        [&] { ScanFloor(folder.Path()); }, [] {});
    table.Add(Label("engine scan,", size), pair, 1e3, "ms", 1.3);
  }
}

namespace {

// name is taken relative to the open directory folder. A file already there is emptied, not
// refused.
void WriteEmptyFile(int folder, const std::string& name) {
  int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("create " + name);
  ::close(fd);
}

// A folder sorted before: count files lying in it, and the folderCount index
// folders most of them go into, holding heldCount files between them. One
// file in 50 of those going into them finds its name taken there.
void FillWithIndexFolders(const ScratchFolder& folder, const CodePage& codePage, int count, int folderCount,
                          int heldCount) {
  folder.Fill(count);
  std::map<std::string, std::vector<std::string>> byIndex;
  for (int i = 0; i < count; ++i) {
    std::string name = ScratchFolder::NameOf(i);
    // Groups the names Fill has just used by the index folder the code page gives them, so that a
    // held file can be given a name that is sure to clash.
    byIndex[codePage.IndexFolderName(name)].push_back(std::move(name));
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> largest(byIndex.begin(), byIndex.end());
  // The fullest index folders come first. The sort is stable and the map is ordered, so folders of
  // equal size keep the order of their names and the choice is the same every time.
  std::stable_sort(largest.begin(), largest.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  if (static_cast<int>(largest.size()) < folderCount) throw std::runtime_error("too few index folders");
  int top = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int k = 0; k < folderCount; ++k) {
    const auto& [index, names] = largest[k];
    if (::mkdirat(top, index.c_str(), 0777) != 0) throw std::runtime_error("mkdir " + index);
    int inside = ::openat(top, index.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Spreads the remainder over the first folders: 1003 files in 40 folders make 26 in each of
    // the first 3 and 25 in the other 37.
    const int held = heldCount / folderCount + (k < heldCount % folderCount ? 1 : 0);
    int made = 0;
    // Takes the names at 0, 50, 100 and so on, so 250 names give 5 clashes, or fewer if held is
    // reached first.
    for (size_t i = 0; i < names.size() && made < held; i += 50, ++made) WriteEmptyFile(inside, names[i]);
    // made carries on from the loop above, so these fillers bring the folder up to exactly held
    // files.
    for (int j = 0; made < held; ++j, ++made) WriteEmptyFile(inside, "kept-" + std::to_string(j) + ".dat");
    ::close(inside);
  }
  ::close(top);
}

}  // namespace

// target applies only to the scan that chooses its own way of looking; the two forced ways have a
// target of 0 and are shown for comparison. All three scan the same folder, which scanning leaves
// unchanged.
void AddScanIntoIndexFoldersFigures(Table& table, int count, int heldCount, double target) {
  constexpr int kFolders = 40;
  FileServices services;
  const CodePage& codePage = ActiveCodePage();
  ScratchFolder folder("scan-index");
  FillWithIndexFolders(folder, codePage, count, kFolders, heldCount);
  VectorPlanList list;
  const std::string label = "engine scan, " + std::to_string(count) + " files into " +
                            std::to_string(kFolders) + " existing index folders holding " +
                            std::to_string(heldCount) + " files";
  struct {
    const char* how;
    IndexLookup look;
    double target;
  } ways[] = {
      {"", IndexLookup::kChooseByCost, target},
      // The two ways of looking inside, forced, show what the choice saves.
      {" (listing each folder)", IndexLookup::kListFolder, 0},
      {" (a look per file)", IndexLookup::kLookPerRow, 0},
  };
  for (const auto& way : ways) {
    Pair pair = MeasurePair(
        Repeats(count) * 2 + 1, [] {},
        [&] { ScanFolder(folder.FolderText(), list, services, codePage, std::string(), way.look); },
        [&] { ScanFloor(folder.Path()); }, [] {});
    // list still holds the flags of a scan. With none set, the files laid down to clash were not
    // noticed, and the time would not stand for the work the label names.
    if (list.FlaggedRows() == 0) throw std::runtime_error("the scan flagged no clash");
    table.Add(label + way.how, pair, 1e3, "ms", way.target);
  }
}

namespace {

// A run as the program makes it: the log beside, the journal and the kept
// files in the scratch log folder, on the same disk as the files.
SortRunInput RunInput(const ScratchFolder& folder, const ScratchFolder& logFolder, const VectorPlanList& list,
                      const Options& options) {
  // The row count is read from list here, so the folder must have been scanned into it before.
  SortRunInput input{folder.FolderText(), list.Count(), options, LogPathFor(logFolder.Path()), nullptr};
  // AddUndoFigures opens its JournalStore on this same "/runs" folder, so the two paths have to
  // change together.
  input.journalFolder = logFolder.Path() + "/runs";
  input.keepPlaces = KeepPlaces{logFolder.Path() + "/Trash", ::geteuid(), ".replaced"};
  return input;
}

// Times RunSort on a freshly filled folder against floor(folder, moves, log
// path); filling and scanning stay outside the timed part.
using RunFloorCall = std::function<void(const std::string&, const Moves&, const std::string&)>;

// One Pair for each floor.
// Each repeat's share of the run spent before its first row (the journal
// begun, the plan written and flushed) goes to beforeFirstRow when given.
// The run works through fs, in folders made under root (the bench root when
// empty). With names, the folder holds those (empty) files instead of count;
// the plan is named in the options' index style.
std::vector<Pair> MeasureRun(int repeats, int count, size_t fileSize, const Options& options,
                             const std::vector<RunFloorCall>& floors,
                             std::vector<double>* beforeFirstRow = nullptr,
                             FileSystem& fs = PosixFileSystem(), const std::string& root = std::string(),
                             const std::vector<std::string>* names = nullptr, int leaveOutEvery = 0) {
  // The engine's scan and run go through fs, while the floors are not handed it: faults set in fs
  // reach our side alone.
  FileServices services(fs);
  const CodePage& codePage = ActiveCodePage();
  std::unique_ptr<ScratchFolder> folder;
  std::unique_ptr<ScratchFolder> logFolder;
  VectorPlanList list;
  std::vector<std::function<void()>> floorCalls;
  for (const RunFloorCall& floor : floors) {
    // Everything is captured by reference and looked up at the call, because folder, logFolder and
    // list get their contents only in the setup below.
    floorCalls.push_back([&] { floor(folder->Path(), list.AsMoves(), LogPathFor(logFolder->Path())); });
  }
  return MeasurePairs(
      repeats,
      [&] {
        folder = std::make_unique<ScratchFolder>("run", root.empty() ? BenchRoot() : root);
        logFolder = std::make_unique<ScratchFolder>("log", root.empty() ? BenchRoot() : root);
        if (names != nullptr) {
          folder->FillNamed(*names);
        } else {
          folder->Fill(count, fileSize);
        }
        // The scan must use the index style of the options, since the run and the floor both take
        // their folders from this list.
        ScanFolder(folder->FolderText(), list, services, codePage, std::string(), IndexLookup::kChooseByCost,
                   nullptr, nullptr, options.indexStyle);
        list.LeaveOutEvery(leaveOutEvery);
        ::sync();
      },
      [&] {
        QuietProgressView view;
        const auto start = std::chrono::steady_clock::now();
        RunSort(RunInput(*folder, *logFolder, list, options), list, view, services, codePage);
        // Needs at least one announced row to mean anything. A run of 200 ms whose first row
        // begins after 8 ms adds a share of 4 percent.
        const std::chrono::duration<double> before = view.firstRow - start;
        const std::chrono::duration<double> whole = std::chrono::steady_clock::now() - start;
        if (beforeFirstRow != nullptr) beforeFirstRow->push_back(before / whole * 100);
      },
      floorCalls,
      [&] {
        folder.reset();
        logFolder.reset();
      });
}

}  // namespace

void AddRunFigures(Table& table, const std::vector<int>& sizes) {
  for (int size : sizes) {
    std::vector<double> planShares;
    // The pairs come back in the order of the floors: pairs[0] is against RunFloor and pairs[1]
    // against JournaledRunFloor. Both are measured in the same repeats, against the same runs of
    // ours.
    const std::vector<Pair> pairs = MeasureRun(Repeats(size), size, 0, Options{kMoveDirectly, true, false},
                                               {RunFloor, JournaledRunFloor}, &planShares);
    // Against the bare loop, judged at the largest size only, where the fixed
    // costs of a run (the journal's header and flushes) weigh least.
    table.Add(Label("engine run, move directly, log on, journal,", size), pairs[0], 1e3, "ms",
              size >= 100000 ? 1.25 : 0);
    table.Add(Label("engine run against the journaled floor,", size), pairs[1], 1e3, "ms", 1.1);
    table.AddValue(
        Label("engine run: the journal begun and its plan written and flushed, share (median),", size),
        Median(planShares), "%", Table::Limit::kAtMost, size >= 100000 ? 5 : 0);
  }
}

void AddLeftOutRunFigures(Table& table, int size) {
  const std::string label =
      Label("engine run, a row in ten left out, against the journaled floor of the rest,", size);
  Progress(label);
  // The last argument leaves out every tenth row from row 0 on: of 1000 files 900 move, and the
  // floor gets those same 900.
  const std::vector<Pair> pairs =
      MeasureRun(Repeats(size), size, 0, Options{kMoveDirectly, true, false}, {JournaledRunFloor}, nullptr,
                 PosixFileSystem(), std::string(), nullptr, 10);
  table.Add(label, pairs[0], 1e3, "ms", 1.1);
}

void AddReadingRunFigures(Table& table, int size) {
  const std::string label =
      Label("engine run, row style, Japanese names, against the journaled floor,", size);
  Progress(label);
  const std::vector<std::string> names = JapaneseNames(size);
  {
    // Only a scan that names by reading makes this row what it says.
    ScratchFolder probe("run-reading-probe");
    // At most the first 500 names are scanned, so this check stays short however large size is.
    probe.FillNamed(
        std::vector<std::string>(names.begin(), names.begin() + std::min<size_t>(names.size(), 500)));
    VectorPlanList list;
    ScanFolder(probe.FolderText(), list, FileServices(), ActiveCodePage(), std::string(),
               IndexLookup::kChooseByCost, nullptr, nullptr, IndexStyle::kSyllabaryRow);
    // The literal is UTF-8 while the list's cells are in the active code page, so it is converted
    // before it is compared.
    const std::string row = ActiveCodePage().FromUtf8("か行");
    bool byReading = false;
    for (int32_t i = 0; i < list.Count() && !byReading; ++i)
      byReading = list.ReadCell(i, kColumnIndexFolder) == row;
    // Without this stop, a scan that fell back to other folder names would be timed under the
    // label of the row style.
    if (!byReading) throw std::runtime_error("the scan in row style names no folder by reading");
  }
  Options options{kMoveDirectly, true, false};
  options.indexStyle = IndexStyle::kSyllabaryRow;
  // With names given, MeasureRun fills the folder from them and does not use the count; size still
  // sets the number of repeats.
  const std::vector<Pair> pairs = MeasureRun(Repeats(size), size, 0, options, {JournaledRunFloor}, nullptr,
                                             PosixFileSystem(), std::string(), &names);
  table.Add(label, pairs[0], 1e3, "ms", 1.1);
}

void AddUndoFigures(Table& table, int count) {
  FileServices services;
  const CodePage& codePage = ActiveCodePage();
  std::unique_ptr<ScratchFolder> folder;
  std::unique_ptr<ScratchFolder> logFolder;
  VectorPlanList list;
  Moves moves;
  UndoCandidate candidate;
  std::vector<double> summaries;
  Pair pair = MeasurePair(
      Repeats(count),
      [&] {
        folder = std::make_unique<ScratchFolder>("undo");
        logFolder = std::make_unique<ScratchFolder>("log");
        folder->Fill(count);
        ScanFolder(folder->FolderText(), list, services, codePage);
        // Taken from the scan before the run, these pairs tell UndoFloor which files went where.
        moves = list.AsMoves();
        QuietProgressView view;
        const SortRunInput input = RunInput(*folder, *logFolder, list, Options{kMoveDirectly, false, false});
        // The undo needs a completed run to take back. If any file had stayed behind, ours would
        // have less to do than the floor.
        if (RunSort(input, list, view, services, codePage).moved != count)
          throw std::runtime_error("undo setup");
        // What the menu reads at start-up and after every run.
        summaries.push_back(Seconds([&] {
          if (JournalStore(services, *input.journalFolder).FindUndoableSummary().remaining != count)
            throw std::runtime_error("undo summary");
        }));
        // The question is asked from the summary; the undo reads the journal whole.
        candidate = JournalStore(services, *input.journalFolder).FindUndoableSummary();
        ::sync();
      },
      [&] {
        QuietProgressView view;
        JournalContents journal;
        Status error;
        // As the window and the command line do once claimed: checked, then read whole.
        if (CheckJournal(services, candidate.path, error) != JournalProblem::kNone ||
            ReadJournal(services, candidate.path, journal, error) != JournalProblem::kNone)
          throw std::runtime_error("undo journal");
        UndoInput input{candidate.path, journal, Options{kMoveDirectly, false, false}, "", nullptr};
        VectorPlanList rows;
        ListUndoRows(journal, rows);
        // The store is opened on the folder the setup's run journaled into, and the rows are
        // rebuilt from the journal, not taken from the scanned list. That work counts in our time.
        const UndoOutcome outcome = RunUndo(input, JournalStore(services, logFolder->Path() + "/runs"), rows,
                                            view, services, codePage);
        if (outcome.back != count) throw std::runtime_error("undo left files behind");
      },
      [&] { UndoFloor(folder->Path(), moves); },
      [&] {
        folder.reset();
        logFolder.reset();
      });
  table.Add(Label("engine undo from Yes, journal read, move directly,", count), pair, 1e3, "ms", 1.25);
  table.AddValue(Label("undo command ready: the newest journal summarized (median),", count),
                 Median(summaries) * 1e3, "ms", Table::Limit::kAtMost, 50);
}

// The label says 4 KiB whatever fileSize is, so callers must pass 4096 for the row to be true.
void AddCopyFigures(Table& table, int count, size_t fileSize) {
  const Pair pair = MeasureRun(5, count, fileSize, Options{kCopyThenDelete, false, false},
                               {[](const std::string& folder, const Moves& moves, const std::string&) {
                                 // CopyFloor writes no log, so the lambda drops the log path that
                                 // a RunFloorCall is given.
                                 CopyFloor(folder, moves);
                               }})
                        .front();
  table.Add(Label("engine copy then delete, 4 KiB, journal,", count), pair, 1e3, "ms", 1.2);
}

void AddSharedCopyFigures(Table& table, int count, size_t fileSize) {
  // Both against a copy of the bytes through a buffer.
  const std::string label = "engine copy then delete on xfs, " + std::to_string(count) + " x " +
                            std::to_string(fileSize >> 20) + " MiB,";
  const std::string shared = label + " shared";
  const std::string unshared = label + " not shared";
  // The file system has room for three times the files' bytes and 320 MiB more: 10 files of 16 MiB
  // ask for 800 MiB. It is declared before the runs, so their folders are gone when it is
  // destroyed.
  testing::LoopFileSystem xfs("xfs", (static_cast<size_t>(count) * fileSize * 3) + (size_t{320} << 20));
  if (!xfs.Mounted()) {
    // Both rows are entered as absent, which counts as met, so a machine that cannot mount the
    // file system does not fail the table.
    table.AddAbsent(shared, xfs.WhyNot());
    table.AddAbsent(unshared, xfs.WhyNot());
    return;
  }
  const RunFloorCall floor = [](const std::string& folder, const Moves& moves, const std::string&) {
    ReadWriteCopyFloor(folder, moves);
  };
  // Sharing is a matter of the file system: ours must beat any copy of the bytes.
  const Pair sharing = MeasureRun(5, count, fileSize, Options{kCopyThenDelete, false, false}, {floor},
                                  nullptr, PosixFileSystem(), xfs.Path())
                           .front();
  // A ratio of 0.5 lets the shared copy take at most half the time of the floor.
  table.Add(shared, sharing, 1e3, "ms", 0.5);
  // With FICLONE and the kernel's copy (which shares too, here) turned off,
  // the bytes go through the process, as the floor's do.
  FaultyFileSystem noSharing;
  const auto always = [](const std::string&) { return true; };
  // These are the errors the real calls give where cloning is not supported and where the kernel
  // will not copy between two file systems.
  noSharing.FailWhere(FsCall::kCloneFile, always, EOPNOTSUPP);
  noSharing.FailWhere(FsCall::kCopyFileRange, always, EXDEV);
  const Pair copying = MeasureRun(5, count, fileSize, Options{kCopyThenDelete, false, false}, {floor},
                                  nullptr, noSharing, xfs.Path())
                           .front();
  table.Add(unshared, copying, 1e3, "ms", 1.3);
}

void AddCopyAbortFigures(Table& table, size_t fileSize) {
  FileServices services;
  const CodePage& codePage = ActiveCodePage();
  std::vector<double> stops;
  for (int repeat = 0; repeat < 3; ++repeat) {
    ScratchFolder folder("abort-copy");
    ScratchFolder logFolder("abort-copy-log");
    {
      const std::string data(size_t{1} << 20, 'z');
      const int fd =
          ::open((folder.Path() + "/large.bin").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("create large.bin");
      // Writes whole blocks of 1 MiB, so fileSize must be a multiple of that: 1.5 MiB would write
      // 2 MiB, and the size check after the run would throw.
      for (size_t written = 0; written < fileSize; written += data.size()) {
        if (::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
          ::close(fd);
          throw std::runtime_error("write large.bin");
        }
      }
      ::close(fd);
    }
    VectorPlanList list;
    ScanFolder(folder.FolderText(), list, services, codePage);
    ::sync();
    std::atomic<int16_t> abort{0};
    SortRunInput input = RunInput(folder, logFolder, list, Options{kCopyThenDelete, true, false});
    input.abort = &abort;
    using Clock = std::chrono::steady_clock;
    // The time is kept as the clock's bare tick count so that it can pass between the threads in
    // an atomic.
    std::atomic<Clock::rep> abortAt{0};
    std::atomic<bool> ended{false};
    // Aborts once the copy's temporary file has grown past a tenth of the
    // file: the copy is then well under way.
    std::thread aborter([&] {
      // The index folder that large.bin goes into. Until the run has made it, opendir fails and
      // the loop simply waits for the next look.
      const std::string index = folder.Path() + "/L";
      // ended lets the thread leave when the run finishes before a tenth is copied; without it the
      // join below would never return.
      while (!ended) {
        if (DIR* dir = ::opendir(index.c_str())) {
          off_t grown = 0;
          while (dirent* entry = ::readdir(dir)) {
            struct stat st {};
            if (IsTemporaryCopyName(entry->d_name) && ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0)
              grown = st.st_size;
          }
          ::closedir(dir);
          if (grown > static_cast<off_t>(fileSize / 10)) break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      // Stamped before the flag is raised, so the time the engine needs to notice the abort is
      // part of the figure.
      abortAt = Clock::now().time_since_epoch().count();
      abort = 1;
    });
    QuietProgressView view;
    const SortRunOutcome outcome = RunSort(input, list, view, services, codePage);
    // Read before the join, so that the aborter's own ending is not counted.
    const Clock::rep endedAt = Clock::now().time_since_epoch().count();
    ended = true;
    aborter.join();
    struct stat source {};
    // Only a run that really stopped counts: nothing moved, the source still at its full size, and
    // an empty result in row 0, the only row.
    if (outcome.moved != 0 || ::stat((folder.Path() + "/large.bin").c_str(), &source) != 0 ||
        source.st_size != static_cast<off_t>(fileSize) || list.ReadCell(0, kColumnResult) != "") {
      throw std::runtime_error("an aborted copy left its source whole and its row untold");
    }
    stops.push_back(std::chrono::duration<double, std::milli>(Clock::duration(endedAt - abortAt)).count());
  }
  table.AddValue(
      "abort during a " + std::to_string(fileSize >> 20) + " MiB copy: abort to the run's end (median)",
      Median(stops), "ms", Table::Limit::kAtMost, 100);
}

}  // namespace zentabi::bench
