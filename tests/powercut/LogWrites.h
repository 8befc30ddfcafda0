// The log that the kernel's dm-log-writes target writes of every write, flush
// and discard that reached the device below it, in the order they completed:
// read back, and laid onto a disk image up to any of its entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace powercut {

inline constexpr std::uint64_t kLogMagic = 0x6a736677736872;
inline constexpr std::uint64_t kLogVersion = 1;
inline constexpr std::uint64_t kFlush = 1 << 0;
inline constexpr std::uint64_t kFua = 1 << 1;
inline constexpr std::uint64_t kDiscard = 1 << 2;
inline constexpr std::uint64_t kMark = 1 << 3;
inline constexpr std::uint64_t kMetadata = 1 << 4;

struct LogEntry {
  std::uint64_t sector = 0;  // in the log's sectors, as are the two below
  std::uint64_t sectors = 0;
  std::uint64_t flags = 0;
  std::uint64_t dataAt = 0;  // where the written sectors lie in the log
  std::string mark;
};

struct WriteLog {
  std::uint32_t sectorSize = 0;
  std::vector<LogEntry> entries;
};

// Reads every entry's header (not its data); false with the reason on a log
// that is not one, or is cut short.
bool ReadWriteLog(int logFd, WriteLog& log, std::string& error);

// Writes entries first..last (both included) onto the image: each write's
// sectors where they went, each discard as zeros; flushes and marks change
// nothing.
bool ReplayEntries(int logFd, const WriteLog& log, int imageFd, std::size_t first, std::size_t last,
                   std::string& error);

// "F" flush, "U" FUA, "D" discard, "M" mark, "m" metadata; "-" for none.
std::string FlagLetters(std::uint64_t flags);

}  // namespace powercut
