// make bench: every figure beside its floor, measured in the same run, as one
// table. ZENTABI_BENCH_QUICK=1 stops at 10,000 files for a quick look;
// ZENTABI_BENCH_FULL=1 (make bench-full) adds the window's rows at 1,000,000;
// ZENTABI_BENCH_ONLY=scan, run, undo, copy (or engine for these), program,
// memory, cli (the command line's) or reading (the reading index styles', on
// Japanese names) measures that group alone (window-scan: the program's scan rows;
// window-reads: the picker's and the drag's looks at the disk; leave-out: the
// window's check boxes turned at once over all rows; reading-window:
// the reading styles' window rows alone, its scan and fill and its memory);
// ZENTABI_BENCH_VERBOSE=1 prints every sample.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "BenchSupport.h"
#include "CommandLineFigures.h"
#include "EngineFigures.h"
#include "LeaveOutFigures.h"
#include "MainWindowDriver.h"
#include "MemoryFigures.h"
#include "ProgramFigures.h"
#include "ReadingFigures.h"
#include "ScanShot.h"
#include "WindowReadFigures.h"
#include "naming/CodePage.h"

using namespace zentabi::bench;

namespace {

bool Wanted(const char* group, const char* alias = nullptr) {
  const char* only = std::getenv("ZENTABI_BENCH_ONLY");
  return only == nullptr || *only == '\0' || std::strcmp(only, group) == 0 ||
         (alias != nullptr && std::strcmp(only, alias) == 0);
}

}  // namespace

int main(int argc, char** argv) {
  zentabi::SelectActiveCodePageFromLocale();
  if (argc > 1 && std::strcmp(argv[1], kMemoryChildMode) == 0) return RunMemoryChild(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], kReadingMemoryChildMode) == 0)
    return RunReadingMemoryChild(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], kScanShotMode) == 0) return RunScanShot(argc, argv);

  const bool quick = std::getenv("ZENTABI_BENCH_QUICK") != nullptr;
  const bool full = !quick && std::getenv("ZENTABI_BENCH_FULL") != nullptr;
  constexpr int kMillion = 1000000;
  std::vector<int> sizes = quick ? std::vector<int>{1000, 10000} : std::vector<int>{1000, 10000, 100000};
  const int programSize = sizes.back();
  std::printf("Zentabi benchmarks in %s, code page %s\n", BenchRoot().c_str(),
              std::string(zentabi::ActiveCodePage().Name()).c_str());
  std::fflush(stdout);

  // The program's journals and trash go to the bench disk, never to the home
  // of whoever runs it.
  const ScratchFolder home("home");
  ::setenv("XDG_STATE_HOME", (home.Path() + "/state").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);

  Table table;
  try {
    if (Wanted("scan", "engine")) {
      Progress("engine scan");
      AddScanFigures(table, sizes);
      AddScanIntoIndexFoldersFigures(table, sizes.back(), sizes.back(), 1.5);
      // Few files into full folders: a look per file beats listing them.
      AddScanIntoIndexFoldersFigures(table, sizes.front(), sizes.back(), 0);
    }
    if (Wanted("run", "engine")) {
      Progress("engine run");
      AddRunFigures(table, sizes);
      AddLeftOutRunFigures(table, sizes.back());
    }
    if (Wanted("undo", "engine")) {
      Progress("engine undo");
      AddUndoFigures(table, sizes.back());
      if (full) AddUndoFigures(table, kMillion);
    }
    if (Wanted("copy", "engine")) {
      Progress("engine copy then delete");
      AddCopyFigures(table, quick ? 2000 : 10000, 4096);
      AddSharedCopyFigures(table, 8, (quick ? size_t{8} : size_t{32}) << 20);
      AddCopyAbortFigures(table, (quick ? size_t{256} : size_t{1024}) << 20);
    }
    const bool reading = Wanted("reading");
    const bool readingWindow = reading || Wanted("reading-window");
    if (reading) {
      Progress("reading index styles");
      AddJapaneseNameFigures(table, 10000);
      AddReadingCommandLineFigures(table, programSize);
      if (full) AddReadingCommandLineFigures(table, kMillion);
      AddReadingRunFigures(table, sizes.back());
    }
    if (Wanted("cli")) {
      Progress("command line");
      AddCommandLineFigures(table, programSize);
      if (full) AddCommandLineFigures(table, kMillion);
    }
    const bool leaveOut = Wanted("program", "leave-out");
    const bool windowScan = Wanted("program", "window-scan");
    const bool windowReads = Wanted("program", "window-reads");
    if (windowScan || windowReads || readingWindow || leaveOut) {
      UseOffscreenPlatform();
      QApplication application(argc, argv);
      if (windowScan) {
        AddIdleStallFigures(table);
        AddProgramScanFigures(table, programSize, 7, 2.0);
        if (full) AddProgramScanFigures(table, kMillion, 3, 1.5);
        AddSlowFileSystemFigures(table, quick ? 2000 : 20000);
      }
      if (leaveOut) {
        // The machine's own gaps beside the stalls, where the scan's rows did not give them.
        if (!windowScan) AddIdleStallFigures(table);
        AddLeaveOutWindowFigures(table, full ? kMillion : programSize);
      }
      if (windowReads) {
        AddPickerFigures(table, programSize, 5);
        if (full) AddPickerFigures(table, kMillion, 3);
        AddDragFigures(table, 1);
        AddDragFigures(table, 200);
      }
      if (readingWindow) AddReadingWindowFigures(table, full ? kMillion : programSize, full ? 3 : 5);
      if (Wanted("program")) {
        AddProgramRunFigures(table, programSize, 7, 1.3);
        if (full) AddProgramRunFigures(table, kMillion, 3, 1.25);
        AddAbortFigures(table, programSize);
      }
    }
    if (readingWindow) AddReadingMemoryFigure(table, full ? kMillion : programSize);
    if (Wanted("memory")) {
      AddMemoryFigures(table, programSize);
      AddUndoMemoryFigure(table, programSize);
      if (full) AddMemoryFigures(table, kMillion);
      if (full) AddUndoMemoryFigure(table, kMillion);
    }
  } catch (const std::exception& error) {
    table.Print();
    std::fprintf(stderr, "bench: %s\n", error.what());
    return 1;
  }
  table.Print();
  std::printf("\n%s\n", table.AllMet() ? "Every target met." : "Some targets missed (met: NO).");
  return 0;
}
