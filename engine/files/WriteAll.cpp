#include "files/WriteAll.h"

#include <cerrno>

namespace zentabi {

int WriteAll(FileSystem& fs, int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = fs.Write(fd, bytes, size);
    if (written < 0) return static_cast<int>(written);
    // A write that takes nothing would loop for ever.
    if (written == 0) return -EIO;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace zentabi
