/*
 * Measures peak memory by starting this same program again as a child and reading one line of text
 * back through a pipe. The Add functions fill scratch folders, call RunChild, compare the reported
 * row count with the expected one and put the peaks in the table. The RunMemoryChild and
 * RunReadingMemoryChild bodies are the other end: they open the window, list the folder and print
 * that line. The printf format there and the sscanf format in RunChild must change together.
 */
#include "MemoryFigures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "JapaneseNames.h"
#include "MainWindowDriver.h"
#include "SharedState.h"

extern char** environ;

namespace zentabi::bench {

namespace {

// VmHWM is the kernel's high-water mark for resident memory, in KiB; it doesn't fall when memory
// is freed. The prefix is six characters long, and stol skips the blanks after it and stops at the
// unit. Gives -1 if the line isn't found.
long PeakResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct ChildReport {
  long rows = -1;
  long peakKib = -1;
};

// extra: the child mode's argument after the folder, if any.
ChildReport RunChild(const char* childMode, const std::string& folderText, const std::string& extra) {
  char self[4096];
  // readlink writes no terminator, so one byte is kept back for it.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) throw std::runtime_error("readlink /proc/self/exe");
  self[length] = '\0';

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // argv takes pointers to writable characters, so the arguments are copied into strings that
  // outlive the spawn.
  std::string mode = childMode;
  std::string folder = folderText;
  std::string log = extra;
  // An empty extra ends the list early: the child then sees argc 3 and takes its path without the
  // argument.
  char* argv[] = {self, mode.data(), folder.data(), log.empty() ? nullptr : log.data(), nullptr};
  pid_t child;
  const int spawned = ::posix_spawn(&child, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // posix_spawn returns the error number itself rather than setting errno. The parent's write end
  // is already closed by now; left open, the read loop below would never reach end of file.
  if (spawned != 0) throw std::runtime_error("posix_spawn: " + std::string(std::strerror(spawned)));

  std::string output;
  char buffer[256];
  ssize_t got;
  // Reads to end of file before waiting, so the child can't block on a full pipe while the parent
  // waits for it to exit.
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    output.append(buffer, static_cast<size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);

  ChildReport report;
  // The line must come first on the child's stdout: any other text before it fails the parse and
  // throws.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(output.c_str(), "rows %ld peak-kib %ld", &report.rows, &report.peakKib) != 2) {
    throw std::runtime_error("the memory child failed: " + output);
  }
  return report;
}

ChildReport RunChild(const std::string& folderText, const std::string& logFolder = std::string()) {
  return RunChild(kMemoryChildMode, folderText, logFolder);
}

}  // namespace

int RunMemoryChild(int argc, char** argv) {
  if (argc < 3) return 2;
  UseOffscreenPlatform();
  QApplication application(argc, argv);
  MainWindowDriver driver;
  driver.ShowFolder(argv[2]);
  // With a log folder the peak covers listing, run and undo; without one, listing and the room for
  // choices.
  if (argc > 3) {
    driver.RunFromStart(argv[3]);
    driver.UndoFromMenu();
  } else {
    driver.RoomForChoices();
  }
  // Read while the window still holds the rows.
  std::printf("rows %ld peak-kib %ld\n", static_cast<long>(driver.ShownRows()), PeakResidentKib());
  std::fflush(stdout);
  return 0;
}

int RunReadingMemoryChild(int argc, char** argv) {
  if (argc < 3) return 2;
  UseOffscreenPlatform();
  QApplication application(argc, argv);
  IndexStyle style = IndexStyle::kSyllabaryRow;
  if (argc > 3 && !IndexStyleFromWord(argv[3], style)) return 2;
  MainWindowDriver driver;
  // Chosen before any folder is listed, so the names are listed once. A second listing could raise
  // the peak for good.
  driver.SetIndexStyle(style);
  driver.ShowFolder(argv[2]);
  std::printf("rows %ld peak-kib %ld\n", static_cast<long>(driver.ShownRows()), PeakResidentKib());
  std::fflush(stdout);
  return 0;
}

void AddReadingMemoryFigure(Table& table, int size) {
  const std::string label =
      "peak memory, main window holding " + std::to_string(size) + " Japanese names in row style";
  Progress(label);
  ScratchFolder folder("memory-reading");
  folder.FillNamed(JapaneseNames(size));
  std::vector<double> peaks, firstCharacterPeaks;
  for (int repeat = 0; repeat < 3; ++repeat) {
    const ChildReport report = RunChild(kReadingMemoryChildMode, folder.FolderText(), "row");
    const ChildReport firstCharacter = RunChild(kReadingMemoryChildMode, folder.FolderText(), "char");
    if (report.rows != size || firstCharacter.rows != size)
      throw std::runtime_error("the memory child listed the wrong rows");
    peaks.push_back(static_cast<double>(report.peakKib));
    firstCharacterPeaks.push_back(static_cast<double>(firstCharacter.peakKib));
  }
  // Median of three, so one odd run doesn't set the figure; dividing by 1024 turns KiB into MiB.
  table.AddValue(label, Median(peaks) / 1024, "MiB", Table::Limit::kAtMost, 300);
  table.AddValue("peak memory, main window holding the same names in char style",
                 Median(firstCharacterPeaks) / 1024, "MiB", Table::Limit::kAtMost, 0);
}

void AddMemoryFigures(Table& table, int size) {
  Progress("peak memory, " + std::to_string(size) + " rows and none");
  ScratchFolder full("memory");
  full.Fill(size);
  // Left unfilled: its peak is the baseline taken off below.
  ScratchFolder empty("memory-empty");
  std::vector<double> with, without;
  for (int repeat = 0; repeat < 3; ++repeat) {
    const ChildReport rows = RunChild(full.FolderText());
    const ChildReport none = RunChild(empty.FolderText());
    if (rows.rows != size || none.rows != 0)
      throw std::runtime_error("the memory child listed the wrong rows");
    with.push_back(static_cast<double>(rows.peakKib));
    without.push_back(static_cast<double>(none.peakKib));
  }
  const double withKib = Median(with), withoutKib = Median(without);
  const std::string rows = std::to_string(size) + " rows";
  // The targets are set for 100,000 rows and for 1,000,000; smaller lists
  // (quick mode) are shown for information, as Qt's fixed costs weigh more
  // on each row there.
  const bool judged = size >= 100000;
  table.AddValue("peak memory, main window holding " + rows, withKib / 1024, "MiB", Table::Limit::kAtMost,
                 size >= 1000000 ? 250
                 : judged        ? 120
                                 : 0);
  table.AddValue("peak memory, main window holding no rows (Qt's own)", withoutKib / 1024, "MiB",
                 Table::Limit::kAtMost, 0);
  // For example, 10,000 KiB more over 100,000 rows is 10,240,000 / 100,000, or 102.4 bytes a row.
  table.AddValue("memory per row beyond Qt's own", (withKib - withoutKib) * 1024 / size, "B",
                 Table::Limit::kAtMost, judged ? 200 : 0);
}

void AddUndoMemoryFigure(Table& table, int size) {
  Progress("peak memory, run and undo of " + std::to_string(size) + " rows");
  ScratchFolder folder("memory-undo");
  folder.Fill(size);
  ScratchFolder logFolder("memory-undo-log");
  const ChildReport report = RunChild(folder.FolderText(), logFolder.Path());
  // The child counts its rows after the undo, so this also shows that the list still holds every
  // row then.
  if (report.rows != size) throw std::runtime_error("the undo child showed the wrong rows");
  table.AddValue("peak memory, run then undo from the menu, " + std::to_string(size) + " rows",
                 static_cast<double>(report.peakKib) / 1024, "MiB", Table::Limit::kAtMost,
                 size >= 1000000 ? 250 : 0);
}

}  // namespace zentabi::bench
