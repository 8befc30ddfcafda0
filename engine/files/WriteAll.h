// Writes a whole buffer to an open file, however short the kernel's single
// writes are. Used by the log and the copy; any thread.
#pragma once

#include <cstddef>

#include "files/FileSystem.h"

namespace zentabi {

// 0, or -errno of the write that failed.
int WriteAll(FileSystem& fs, int fd, const char* bytes, size_t size);

}  // namespace zentabi
