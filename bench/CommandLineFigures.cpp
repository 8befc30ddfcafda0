/*
 * Starts the built program as a child process and adds its running times and peak memory to the
 * table. ProgramLine builds the argument and environment vectors; RunProgram spawns the timed runs
 * with them, while PeakKibOf forks and traces a separate, untimed one. A run that does not end
 * with exit code 0 raises an exception, so a failure cannot pass for a fast time. Each figure lays
 * its folders down first, then hands MeasurePair one closure for the program and one for the
 * floor.
 */
#include "CommandLineFigures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Floors.h"
#include "JapaneseNames.h"
#include "PlanRows.h"
#include "files/FileServices.h"
#include "naming/CodePage.h"
#include "plan/FolderScan.h"

extern char** environ;

namespace zentabi::bench {

namespace {

struct ChildEnd {
  // The raw wait status as waitpid fills it, to be read with WIFEXITED and WEXITSTATUS; it is not
  // an exit code.
  int status = -1;
};

// The program's argument and environment vectors, with no display in the latter.
struct ProgramLine {
  explicit ProgramLine(const std::vector<std::string>& arguments) : words{ZENTABI_PROGRAM} {
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once words is complete: a later insertion could move the strings and
    // leave argv dangling.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (char** entry = environ; *entry != nullptr; ++entry) {
      // The lengths 8 and 16 take in the equals sign, so a variable whose name merely begins with
      // DISPLAY is kept.
      if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0)
        environment.emplace_back(*entry);
    }
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  // argv and envp point into words and environment, so a copy of this struct would point into the
  // original's strings.
  std::vector<std::string> words;
  std::vector<char*> argv;
  std::vector<std::string> environment;
  std::vector<char*> envp;
};

// The program run with arguments in folder workingDirectory, its standard
// output into outPath, with no display in its environment.
ChildEnd RunProgram(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                    const std::string& outPath) {
  ProgramLine line(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // File actions run in the order they were added: outPath is opened before the directory changes,
  // so a relative one is taken from the bench's own directory.
  posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  pid_t child;
  const int spawned = ::posix_spawn(&child, line.words.front().c_str(), &actions, nullptr, line.argv.data(),
                                    line.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) throw std::runtime_error("posix_spawn: " + std::string(std::strerror(spawned)));
  ChildEnd end;
  if (::waitpid(child, &end.status, 0) != child) throw std::runtime_error("waitpid");
  return end;
}

// A line such as "VmHWM: 5124 kB" gives 5124, as stol skips the blanks and stops at the unit.
// Without such a line the result is -1, which PeakKibOf treats as a failure.
long HighWaterKib(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string text; std::getline(status, text);) {
    if (text.rfind("VmHWM:", 0) == 0) return std::stol(text.substr(6));
  }
  return -1;
}

// The program's own peak resident memory: read from its VmHWM as it exits,
// stopped there by ptrace. The rusage of a spawned child would not do: at
// exec it keeps the high-water mark of the image it replaced, the bench's.
long PeakKibOf(const std::vector<std::string>& arguments, const std::string& workingDirectory,
               const std::string& outPath) {
  // Built before the fork because it allocates, which the child of a process with threads must not
  // do.
  ProgramLine line(arguments);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    // Only calls that are safe after fork in a process with threads.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("/dev/null", O_WRONLY);
    // PTRACE_TRACEME has to precede the exec: it makes the exec stop with SIGTRAP, which is the
    // parent's chance to set its options before the program runs.
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(workingDirectory.c_str()) != 0 || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      ::_exit(127);
    }
    ::execve(line.argv.front(), line.argv.data(), line.envp.data());
    ::_exit(127);
  }
  long peak = -1;
  int status = 0;
  bool started = false;
  while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    int pass = 0;
    if (!started && WSTOPSIG(status) == SIGTRAP) {
      // Stopped at its exec: from here on, stop it again at its exit.
      started = true;
      ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      // An event stop carries the event number above SIGTRAP: with 6 for the exit event and 5 for
      // SIGTRAP, status >> 8 is 0x605. The address space still exists at this point, so VmHWM can
      // be read.
      peak = HighWaterKib(child);
    } else {
      // Any other stop is a signal meant for the program and is handed on; the two stops above
      // continue with 0, which delivers nothing.
      pass = WSTOPSIG(status);
    }
    ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(pass)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak < 0) {
    throw std::runtime_error(arguments.front() + ": no peak memory read");
  }
  return peak;
}

// The number in the message is the raw wait status, so exit code 2 appears as 512.
void Expect(const ChildEnd& end, const char* what) {
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
    throw std::runtime_error(std::string(what) + " exited " + std::to_string(end.status));
  }
}

// Scans the folder inside the bench, giving the floor its pairs of file name and index folder. The
// strings are built anew because rows ends with this function.
Moves PlanOf(const ScratchFolder& folder) {
  cli::PlanRows rows;
  ScanFolder(folder.FolderText(), rows, FileServices(), ActiveCodePage());
  Moves moves;
  moves.reserve(static_cast<size_t>(rows.Count()));
  for (int32_t row = 0; row < rows.Count(); ++row) {
    moves.emplace_back(std::string(rows.Name(row)), std::string(rows.IndexFolder(row)));
  }
  return moves;
}

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// What any lister pays: the scan floor, then the bytes written out once.
void ListFloor(const std::string& folder, off_t bytes, const std::string& outPath) {
  ScanFloor(folder);
  const std::string text(static_cast<size_t>(bytes), 'x');
  const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A short write counts as a failure too, since the floor must write as many bytes as the program
  // did.
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("list floor");
  ::close(fd);
}

std::string Label(const char* what, int size) {
  return std::string(what) + " " + std::to_string(size) + " files";
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// More is judged as size grows: from 100,000 files the run's ratio, and from 1,000,000 also the
// list's ratio and both memory peaks. Below those sizes a target of 0 only shows the figure.
void AddCommandLineFigures(Table& table, int size) {
  const int repeats = size >= 1000000 ? 3 : 5;
  const bool judged = size >= 100000;

  // --run: scanned, asked nothing, run, logged and journaled, all in a process of its own.
  std::unique_ptr<ScratchFolder> folder;
  std::unique_ptr<ScratchFolder> logFolder;
  Moves moves;
  const Pair run = MeasurePair(
      repeats,
      [&] {
        folder = std::make_unique<ScratchFolder>("cli-run");
        logFolder = std::make_unique<ScratchFolder>("cli-log");
        folder->Fill(size);
        // Planned in the untimed setup, so the floor is not charged for a scan while the program's
        // time includes its own.
        moves = PlanOf(*folder);
        ::sync();
      },
      [&] {
        Expect(RunProgram({"--run", "--yes", folder->Path()}, logFolder->Path(), "/dev/null"), "--run");
      },
      [&] { JournaledRunFloor(folder->Path(), moves, logFolder->Path() + "/Zentabi.log"); },
      [&] {
        folder.reset();
        logFolder.reset();
      });
  table.Add(Label("command line --run --yes against the journaled floor,", size), run, 1e3, "ms",
            judged ? 1.1 : 0);

  // --list: the plan on standard output into a file; the floor writes as many bytes.
  const ScratchFolder listed("cli-list");
  const ScratchFolder out("cli-out");
  listed.Fill(size);
  const std::string outPath = out.Path() + "/plan.txt";
  // This first, untimed listing settles how many bytes the floor has to write.
  Expect(RunProgram({"--list", listed.Path()}, out.Path(), outPath), "--list");
  const off_t bytes = SizeOf(outPath);
  if (bytes <= 0) throw std::runtime_error("--list wrote nothing");
  // Listing moves nothing, so one folder serves all repeats, 11 of them or 7 from 1,000,000 files,
  // with empty setup and teardown.
  const Pair list = MeasurePair(
      repeats * 2 + 1, [] {},
      [&] {
        Expect(RunProgram({"--list", listed.Path()}, out.Path(), outPath), "--list");
      },
      [&] { ListFloor(listed.Path(), bytes, outPath); }, [] {});
  table.Add(Label("command line --list against the scan floor and its bytes written,", size), list, 1e3, "ms",
            size >= 1000000 ? 1.2 : 0);

  // Each once more, untimed, stopped at its exit to read its peak.
  const long listPeak = PeakKibOf({"--list", listed.Path()}, out.Path(), outPath);
  long runPeak = 0;
  {
    // A run moves its files away, so it gets a folder of its own instead of the listed one.
    const ScratchFolder runFolder("cli-run");
    const ScratchFolder runLog("cli-log");
    runFolder.Fill(size);
    runPeak = PeakKibOf({"--run", "--yes", runFolder.Path()}, runLog.Path(), "/dev/null");
  }
  table.AddValue(Label("command line --run peak resident memory,", size), static_cast<double>(runPeak) / 1024,
                 "MiB", Table::Limit::kAtMost, size >= 1000000 ? 200 : 0);
  table.AddValue(Label("command line --list peak resident memory,", size),
                 static_cast<double>(listPeak) / 1024, "MiB", Table::Limit::kAtMost,
                 size >= 1000000 ? 200 : 0);
}

void AddReadingCommandLineFigures(Table& table, int size) {
  const std::string label = Label("command line --list --index=row, Japanese names,", size);
  Progress(label);
  if (MecabCommand().empty()) {
    table.AddAbsent(label, "no mecab command for the floor");
    return;
  }
  const ScratchFolder listed("cli-reading");
  const ScratchFolder out("cli-reading-out");
  const std::vector<std::string> names = JapaneseNames(size);
  listed.FillNamed(names);
  const std::string namesPath = out.Path() + "/names.txt";
  WriteLines(namesPath, names);
  const std::string rowPath = out.Path() + "/row.txt", charPath = out.Path() + "/char.txt",
                    readingsPath = out.Path() + "/readings.txt";
  const std::vector<std::string> row = {"--list", "--index=row", listed.Path()};
  const std::vector<std::string> firstCharacter = {"--list", listed.Path()};
  Expect(RunProgram(firstCharacter, out.Path(), charPath), "--list");
  const int repeats = size >= 1000000 ? 3 : 5;
  Expect(RunProgram(row, out.Path(), rowPath), "--list --index=row");
  // Equal plans would mean that the row option changed nothing, and the ratio would then time the
  // wrong work.
  if (Contents(rowPath) == Contents(charPath))
    throw std::runtime_error("--list --index=row names the folders as --list does");
  const Pair list = MeasurePair(
      repeats * 2 + 1, [] {}, [&] { Expect(RunProgram(row, out.Path(), rowPath), "--list --index=row"); },
      [&] {
        // The floor is two steps in a row, a whole --list process and then mecab, so the ratio
        // shows what naming by reading costs beyond them.
        Expect(RunProgram(firstCharacter, out.Path(), charPath), "--list");
        MecabReadingFloor(namesPath, readingsPath);
      },
      [] {});
  table.Add(label + " against --list and mecab -Oyomi", list, 1e3, "ms", size >= 100000 ? 1.1 : 0);
}

}  // namespace zentabi::bench
