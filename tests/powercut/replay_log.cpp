// replay-log list LOG
//   one line per entry: its number, its flags (LogWrites.h), sector, sectors
//   and, for a mark, its name
// replay-log replay LOG IMAGE FIRST LAST
//   writes entries FIRST..LAST onto IMAGE, a file or a block device
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LogWrites.h"

namespace {

// Exit status 2 means a wrong command line; failures while working give 1.
int Usage() {
  std::fputs("usage: replay-log list LOG\n       replay-log replay LOG IMAGE FIRST LAST\n", stderr);
  return 2;
}

bool Number(const char* text, std::size_t& value) {
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  // No digits at all leaves end at text, and anything after the digits leaves it short of the
  // terminator, so "" and "3x" are both refused. value is set only on success.
  if (end == text || *end != '\0') return false;
  value = static_cast<std::size_t>(parsed);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const int logFd = open(argv[2], O_RDONLY | O_CLOEXEC);
  if (logFd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  powercut::WriteLog log;
  std::string error;
  // Both commands need the entries, so the log is read before the command is looked at.
  if (!powercut::ReadWriteLog(logFd, log, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
    return 1;
  }
  if (command == "list" && argc == 3) {
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
      const powercut::LogEntry& entry = log.entries[i];
      // The blank before the mark is printed only with a mark, so other lines have no trailing
      // space. A mark's line reads like "3 M 0 0 before-run".
      std::printf("%zu %s %llu %llu%s%s\n", i, powercut::FlagLetters(entry.flags).c_str(),
                  static_cast<unsigned long long>(entry.sector),
                  static_cast<unsigned long long>(entry.sectors), entry.mark.empty() ? "" : " ",
                  entry.mark.c_str());
    }
    // Output may still sit in stdio's buffer; flushing here turns a failed write into exit status
    // 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::size_t first = 0;
  std::size_t last = 0;
  if (command != "replay" || argc != 6 || !Number(argv[4], first) || !Number(argv[5], last)) return Usage();
  // Opened without O_CREAT or O_TRUNC: the image must exist, and what the entries do not touch
  // keeps its contents, so a replay can go on from an earlier one.
  const int imageFd = open(argv[3], O_WRONLY | O_CLOEXEC);
  if (imageFd < 0) {
    std::perror(argv[3]);
    return 1;
  }
  // fsync runs only after a full replay, so an empty error below means that it was fsync that
  // failed.
  if (!powercut::ReplayEntries(logFd, log, imageFd, first, last, error) || fsync(imageFd) != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[3], error.empty() ? "fsync failed" : error.c_str());
    return 1;
  }
  return close(imageFd) == 0 ? 0 : 1;
}
