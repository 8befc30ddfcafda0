/*
 * Parses a dm-log-writes log into a list of entries and lays a range of those entries onto an
 * image. ReadWriteLog walks the entry headers once and notes in dataAt where each one's sectors
 * lie. ReplayEntries goes back to the log for the data itself, so it needs a descriptor open on
 * the same log that filled the WriteLog. Reads and writes carry their own offsets, so the file
 * position of either descriptor plays no part. Both functions return false with the reason in
 * error.
 */
#include "LogWrites.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace powercut {
namespace {

// The log is little-endian whatever the machine.
std::uint64_t Le64(const unsigned char* p) {
  // Starts at the last byte, the most significant, and shifts each earlier one in below it: 01 02
  // followed by six zero bytes gives 0x0201.
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Four bytes only: a 32-bit field may end its buffer.
std::uint32_t Le32(const unsigned char* p) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t at) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // End of file before size bytes counts as failure too, so true means the whole buffer was
    // filled.
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool WriteAt(int fd, const unsigned char* bytes, std::size_t size, std::uint64_t at) {
  while (size > 0) {
    const ssize_t put = pwrite(fd, bytes, size, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
    at += static_cast<std::uint64_t>(put);
  }
  return true;
}

bool Zero(int fd, std::uint64_t at, std::uint64_t size) {
  // A punched hole reads back as zeros without the zeros being written; fallocate accepts
  // PUNCH_HOLE only together with KEEP_SIZE. Where it is refused, the loop below writes the zeros
  // in pieces of at most 64 KiB.
  if (fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                static_cast<off_t>(size)) == 0)
    return true;
  const std::vector<unsigned char> zeros(1 << 16, 0);
  while (size > 0) {
    const std::size_t step = size < zeros.size() ? static_cast<std::size_t>(size) : zeros.size();
    if (!WriteAt(fd, zeros.data(), step, at)) return false;
    at += step;
    size -= step;
  }
  return true;
}

}  // namespace

bool ReadWriteLog(int logFd, WriteLog& log, std::string& error) {
  // Three 64-bit fields and a 32-bit one, 8 + 8 + 8 + 4 bytes, read before the sector size is
  // known.
  unsigned char super[28];
  if (!ReadAt(logFd, super, sizeof super, 0)) {
    error = "no log header";
    return false;
  }
  if (Le64(super) != kLogMagic || Le64(super + 8) != kLogVersion) {
    error = "not a dm-log-writes log of version 1";
    return false;
  }
  const std::uint64_t count = Le64(super + 16);
  log.sectorSize = Le32(super + 24);
  // A power of two shares no bit with the number below it: 512 & 511 is 0, but 1536 & 1535 is
  // 1024. The floor of 512 also leaves room for the 32 header bytes read from each block below.
  if (log.sectorSize < 512 || (log.sectorSize & (log.sectorSize - 1)) != 0) {
    error = "bad sector size";
    return false;
  }
  struct stat st {};
  if (fstat(logFd, &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  const auto logSize = static_cast<std::uint64_t>(st.st_size);
  log.entries.clear();
  // The header takes the first sector; each entry one sector, then its data.
  std::uint64_t at = log.sectorSize;
  std::vector<unsigned char> block(log.sectorSize);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!ReadAt(logFd, block.data(), block.size(), at)) {
      error = "log cut short at entry " + std::to_string(i);
      return false;
    }
    LogEntry entry;
    entry.sector = Le64(block.data());
    entry.sectors = Le64(block.data() + 8);
    entry.flags = Le64(block.data() + 16);
    const std::uint64_t dataLength = Le64(block.data() + 24);
    if ((entry.flags & kMark) != 0) {
      // A mark's text shares the sector with the 32 header bytes, so 512-byte sectors leave it at
      // most 480. The check keeps assign inside block.
      if (dataLength > log.sectorSize - 32) {
        error = "mark too long at entry " + std::to_string(i);
        return false;
      }
      entry.mark.assign(reinterpret_cast<const char*>(block.data() + 32), dataLength);
    }
    at += log.sectorSize;
    entry.dataAt = at;
    // A discard names sectors but logs no data, so the next header follows at once. A write of 2
    // sectors whose header is at 512 has its data at 1024 and the next header at 2048.
    if ((entry.flags & kDiscard) == 0) at += entry.sectors * log.sectorSize;
    // The data is not read here, only measured against the file's size, so an entry with a whole
    // header but cut data is refused as well.
    if (at > logSize) {
      error = "log cut short at entry " + std::to_string(i);
      return false;
    }
    log.entries.push_back(std::move(entry));
  }
  return true;
}

bool ReplayEntries(int logFd, const WriteLog& log, int imageFd, std::size_t first, std::size_t last,
                   std::string& error) {
  // Checked before anything is written, so a bad range leaves the image as it was. An empty log
  // has no valid range, as last >= 0 holds for every last.
  if (last >= log.entries.size() || first > last) {
    error = "no entries " + std::to_string(first) + ".." + std::to_string(last) + " in a log of " +
            std::to_string(log.entries.size());
    return false;
  }
  std::vector<unsigned char> data;
  for (std::size_t i = first; i <= last; ++i) {
    const LogEntry& entry = log.entries[i];
    const std::uint64_t at = entry.sector * log.sectorSize;
    const std::uint64_t size = entry.sectors * log.sectorSize;
    // The size decides, not the flush flag: an empty flush is skipped, while a flush that carries
    // sectors is replayed as a write.
    if ((entry.flags & kMark) != 0 || size == 0) continue;
    bool done = false;
    if ((entry.flags & kDiscard) != 0) {
      done = Zero(imageFd, at, size);
    } else {
      // One buffer serves all entries and holds an entry's data whole, so memory use follows the
      // largest write in the range.
      data.resize(static_cast<std::size_t>(size));
      done = ReadAt(logFd, data.data(), data.size(), entry.dataAt) &&
             WriteAt(imageFd, data.data(), data.size(), at);
    }
    if (!done) {
      // Entries before i are already on the image and stay there.
      error = "entry " + std::to_string(i) + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

std::string FlagLetters(std::uint64_t flags) {
  std::string letters;
  if ((flags & kFlush) != 0) letters += 'F';
  if ((flags & kFua) != 0) letters += 'U';
  if ((flags & kDiscard) != 0) letters += 'D';
  if ((flags & kMark) != 0) letters += 'M';
  if ((flags & kMetadata) != 0) letters += 'm';
  return letters.empty() ? "-" : letters;
}

}  // namespace powercut
