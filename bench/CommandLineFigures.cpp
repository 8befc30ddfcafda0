#include "CommandLineFigures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Floors.h"
#include "PlanRows.h"
#include "files/FileServices.h"
#include "naming/CodePage.h"
#include "plan/FolderScan.h"

extern char** environ;

namespace zentabi::bench {

namespace {

struct ChildEnd {
  int status = -1;
  long peakKib = 0;
};

// The program run with arguments in folder workingDirectory, its standard
// output into outPath, with no display in its environment.
ChildEnd RunProgram(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                    const std::string& outPath) {
  std::vector<std::string> words{ZENTABI_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0)
      environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  pid_t child;
  const int spawned =
      ::posix_spawn(&child, words.front().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("posix_spawn: " + std::string(std::strerror(spawned)));
  ChildEnd end;
  struct rusage usage {};
  if (::wait4(child, &end.status, 0, &usage) != child) throw std::runtime_error("wait4");
  end.peakKib = usage.ru_maxrss;
  return end;
}

void Expect(const ChildEnd& end, const char* what) {
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
    throw std::runtime_error(std::string(what) + " exited " + std::to_string(end.status));
  }
}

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
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("list floor");
  ::close(fd);
}

std::string Label(const char* what, int size) {
  return std::string(what) + " " + std::to_string(size) + " files";
}

}  // namespace

void AddCommandLineFigures(Table& table, int size) {
  const int repeats = size >= 1000000 ? 3 : 5;
  const bool judged = size >= 100000;

  // --run: scanned, asked nothing, run, logged and journaled, all in a process of its own.
  std::unique_ptr<ScratchFolder> folder;
  std::unique_ptr<ScratchFolder> logFolder;
  Moves moves;
  std::vector<long> runPeaks;
  const Pair run = MeasurePair(
      repeats,
      [&] {
        folder = std::make_unique<ScratchFolder>("cli-run");
        logFolder = std::make_unique<ScratchFolder>("cli-log");
        folder->Fill(size);
        moves = PlanOf(*folder);
        ::sync();
      },
      [&] {
        const ChildEnd end = RunProgram({"--run", "--yes", folder->Path()}, logFolder->Path(), "/dev/null");
        Expect(end, "--run");
        runPeaks.push_back(end.peakKib);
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
  Expect(RunProgram({"--list", listed.Path()}, out.Path(), outPath), "--list");
  const off_t bytes = SizeOf(outPath);
  if (bytes <= 0) throw std::runtime_error("--list wrote nothing");
  std::vector<long> listPeaks;
  const Pair list = MeasurePair(
      repeats * 2 + 1, [] {},
      [&] {
        const ChildEnd end = RunProgram({"--list", listed.Path()}, out.Path(), outPath);
        Expect(end, "--list");
        listPeaks.push_back(end.peakKib);
      },
      [&] { ListFloor(listed.Path(), bytes, outPath); }, [] {});
  table.Add(Label("command line --list against the scan floor and its bytes written,", size), list, 1e3, "ms",
            size >= 1000000 ? 1.2 : 0);

  long runPeak = 0, listPeak = 0;
  for (long peak : runPeaks) runPeak = std::max(runPeak, peak);
  for (long peak : listPeaks) listPeak = std::max(listPeak, peak);
  table.AddValue(Label("command line --run peak resident memory,", size), static_cast<double>(runPeak) / 1024,
                 "MiB", Table::Limit::kAtMost, size >= 1000000 ? 200 : 0);
  table.AddValue(Label("command line --list peak resident memory,", size),
                 static_cast<double>(listPeak) / 1024, "MiB", Table::Limit::kAtMost,
                 size >= 1000000 ? 200 : 0);
}

}  // namespace zentabi::bench
