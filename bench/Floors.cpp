/*
 * Runs the bare system calls for scanning a folder, moving files into index folders and back,
 * copying then deleting, and reading names with mecab. The move and copy loops take prepared
 * Moves, open the folder once and reach the files by names relative to that descriptor.
 * JournaledRunFloor writes its plan and then hands over to RunFloor, while the two copy floors
 * share CopyEach and differ in how the bytes travel. Order matters between calls: UndoFloor
 * expects the files where RunFloor left them, and a copy floor uses up its sources.
 */
#include "Floors.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace zentabi::bench {

// Entries are counted as readdir gives them, "." and ".." included, so three files usually make a
// result of five.
size_t ScanFloor(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) throw std::runtime_error("opendir " + folder);
  std::vector<std::string> names;
  struct stat st;
  while (dirent* entry = ::readdir(dir)) {
    // Not following links lets a dangling symlink count too. An entry that vanished since readdir
    // fails here and is left out.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  // The order is not returned; the sort is here for its cost.
  std::sort(names.begin(), names.end());
  return names.size();
}

void RunFloor(const std::string& folder, const Moves& moves, const std::string& logPath) {
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // mkdirat runs for every file and its result is ignored, since from the second file of an index
  // folder on it finds the folder already there.
  for (const auto& [name, index] : moves) {
    ::mkdirat(dirFd, index.c_str(), 0777);
    std::string to = index + "/" + name;
    // With RENAME_NOREPLACE a clash in the index folder fails and throws instead of overwriting
    // the file there.
    if (::renameat2(dirFd, name.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) != 0) {
      throw std::runtime_error("rename " + name);
    }
    std::string line = name + "\t" + index + "\r\n";
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    ::write(log, line.data(), line.size());
    ::close(log);
  }
  ::close(dirFd);
}

void JournaledRunFloor(const std::string& folder, const Moves& moves, const std::string& logPath) {
  // logPath must hold a slash: "/tmp/b/log.txt" puts the plan in "/tmp/b/floor-runs".
  const std::string runs = logPath.substr(0, logPath.rfind('/')) + "/floor-runs";
  ::mkdir(runs.c_str(), 0700);
  // An identity as wide as a real one: device, inode, size, modification time.
  constexpr char kIdentity[] = " 2049 123456789012 4096 1797344300 123456789\n";
  std::string plan;
  plan.reserve(moves.size() * 64);
  for (const auto& [name, index] : moves) plan.append(name).append(" ").append(index).append(kIdentity);
  const int runsFd = ::open(runs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = ::openat(runsFd, "plan", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The checks run left to right, so nothing is written unless both opens worked. The first fsync
  // stores the plan's contents, the second its entry in the folder, both before any file moves.
  if (runsFd < 0 || fd < 0 || ::write(fd, plan.data(), plan.size()) != static_cast<ssize_t>(plan.size()) ||
      ::fsync(fd) != 0 || ::fsync(runsFd) != 0) {
    throw std::runtime_error("plan " + runs);
  }
  ::close(fd);
  ::close(runsFd);
  RunFloor(folder, moves, logPath);
}

void UndoFloor(const std::string& folder, const Moves& moves) {
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A set, so that each index folder is removed once, after all the files have left it.
  std::set<std::string> indexFolders;
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    const auto& [name, index] = *it;
    std::string from = index + "/" + name;
    if (::renameat2(dirFd, from.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) != 0) {
      throw std::runtime_error("rename back " + name);
    }
    indexFolders.insert(index);
  }
  // AT_REMOVEDIR removes empty folders only, so one that holds other files stays.
  for (const std::string& index : indexFolders) ::unlinkat(dirFd, index.c_str(), AT_REMOVEDIR);
  ::close(dirFd);
}

namespace {

void CopyEach(const std::string& folder, const Moves& moves, bool readWrite) {
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const auto& [name, index] : moves) {
    ::mkdirat(dirFd, index.c_str(), 0777);
    // One temporary name serves a whole index folder because each copy is renamed away before the
    // next begins; O_EXCL fails on one left behind.
    std::string temp = index + "/.tmp-copy";
    std::string to = index + "/" + name;
    int in = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) throw std::runtime_error("copy open " + name);
    if (readWrite) {
      std::vector<char> buffer(size_t{128} << 10);
      for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
        if (::write(out, buffer.data(), static_cast<size_t>(got)) != got)
          throw std::runtime_error("write " + name);
      }
    } else {
      // Null offsets make both file positions advance, so each call of up to 1 GiB carries on
      // where the last one stopped.
      while (::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0) > 0) {
      }
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
    // The rename follows the fsync and comes before the unlink, so if it fails the source is still
    // there.
    if (::renameat(dirFd, temp.c_str(), dirFd, to.c_str()) != 0) throw std::runtime_error("rename " + name);
    ::unlinkat(dirFd, name.c_str(), 0);
  }
  ::close(dirFd);
}

}  // namespace

void CopyFloor(const std::string& folder, const Moves& moves) {
  CopyEach(folder, moves, false);
}

void ReadWriteCopyFloor(const std::string& folder, const Moves& moves) {
  CopyEach(folder, moves, true);
}

std::string MecabCommand() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
  // For "/usr/bin:/bin" the items end at 8 and 13; start then becomes 14, past the size, and the
  // loop stops.
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/mecab";
    // An empty item, as in "a::b", is skipped.
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

void MecabReadingFloor(const std::string& namesPath, const std::string& outPath) {
  // Looked up on the first call and kept, so a later change of PATH is not seen.
  static const std::string command = MecabCommand();
  if (command.empty()) throw std::runtime_error("no mecab command");
  // argv needs writable char pointers, hence the local strings, which outlive the spawn.
  std::string program = command, format = "-Oyomi";
  char* argv[] = {program.data(), format.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, namesPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) throw std::runtime_error("posix_spawn mecab: " + std::string(std::strerror(spawned)));
  int status = 0;
  // The message carries the raw wait status: an exit code of 1 shows as 256.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("mecab exited " + std::to_string(status));
}

}  // namespace zentabi::bench
