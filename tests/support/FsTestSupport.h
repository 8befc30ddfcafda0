// Small helpers shared by the file-system tests: looking at an entry without
// following links, counting open descriptors, and putting the working
// directory back after a test.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace zentabi::testing {

inline struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A leaked descriptor shows as one more open after a call than before. A
// count that cannot be taken fails the test rather than reading 0 each time.
inline size_t OpenDescriptorCount() {
  DIR* dir = ::opendir("/proc/self/fd");
  EXPECT_NE(dir, nullptr) << "/proc/self/fd: " << std::strerror(errno);
  if (dir == nullptr) return 0;
  size_t count = 0;
  while (::readdir(dir)) ++count;
  ::closedir(dir);
  return count;
}

class WorkingDirectoryGuard {
 public:
  WorkingDirectoryGuard() : m_fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~WorkingDirectoryGuard() {
    if (m_fd < 0) return;
    EXPECT_EQ(::fchdir(m_fd), 0);
    ::close(m_fd);
  }
  WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
  WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

 private:
  int m_fd;
};

}  // namespace zentabi::testing
