// The kernel calls whose answer has no size known ahead, read whole however
// large it is: a directory's entries, extended attributes, a link's target,
// the working directory. Each returns 0 (the length for a link) or -errno.
// Used by the kernel's FileSystem only; any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "files/FileSystem.h"

namespace zentabi::kernel {

// Every entry, "." and ".." included, in the kernel's order; fd keeps its
// place. On error out holds what was read.
int ReadWholeDirectory(int fd, DirListing& out);
int ListAttributeNames(int fd, std::vector<std::string>& names);
int ReadAttribute(int fd, const std::string& name, std::string& value);
ssize_t ReadLinkTarget(int dirFd, const std::string& path, std::string& target);
int ReadWorkingDirectory(std::string& out);

}  // namespace zentabi::kernel
