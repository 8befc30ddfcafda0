// Thousands of runs flush every copy and folder they make; on a tmpfs a flush
// costs nothing, so a fault sweep lays its folders there when there is one,
// for the scope of one object.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zentabi::testing {

class MemoryBackedTempDirs {
 public:
  MemoryBackedTempDirs() {
    if (const char* previous = std::getenv("TMPDIR")) m_previous = previous;
    struct stat st;
    if (::stat(kShm, &st) == 0 && S_ISDIR(st.st_mode) && ::access(kShm, W_OK) == 0) {
      ::setenv("TMPDIR", kShm, 1);
    }
  }
  ~MemoryBackedTempDirs() {
    if (m_previous) {
      ::setenv("TMPDIR", m_previous->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  MemoryBackedTempDirs(const MemoryBackedTempDirs&) = delete;
  MemoryBackedTempDirs& operator=(const MemoryBackedTempDirs&) = delete;

 private:
  static constexpr const char* kShm = "/dev/shm";
  std::optional<std::string> m_previous;
};

}  // namespace zentabi::testing
