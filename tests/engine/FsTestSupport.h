// Small helpers shared by the file-system tests: looking at an entry without
// following links, and putting the working directory back after a test.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace zentabi::testing {

inline struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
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
