// Writes a whole buffer to an open file, however short the kernel's single
// writes are. Used by the log and the copy; any thread.
#pragma once

#include <cstddef>

#include "files/Status.h"

namespace zentabi {

// Fails with the errno of the write that failed.
Status WriteAll(FileSystem& fs, int fd, const char* bytes, size_t size);

}  // namespace zentabi
