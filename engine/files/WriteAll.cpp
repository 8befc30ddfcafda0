#include "files/WriteAll.h"

#include <cerrno>

namespace zentabi {

Status WriteAll(FileSystem& fs, int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = fs.Write(fd, bytes, size);
    if (written < 0) return Status::FromResult(written, FsCall::kWrite);
    // A write that takes nothing would loop for ever.
    if (written == 0) return Status{EIO, FsCall::kWrite};
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return Status{};
}

}  // namespace zentabi
