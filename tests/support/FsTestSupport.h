// Small helpers shared by the file-system tests: looking at an entry without
// following links, a file's bytes read and written whole (a journal damaged
// by hand), counting open descriptors, and putting the working directory
// back after a test.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace zentabi::testing {

inline struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The whole file; empty when it cannot be read.
inline std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

// Bytes that repeat only every 251, so that a block copied to the wrong place
// or twice shows.
inline std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  return bytes;
}

// Writes the file anew, private to the user as a journal is.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  ::chmod(path.c_str(), 0600);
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
