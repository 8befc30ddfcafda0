/*
 * Makes a uniquely named folder under TMPDIR, or /tmp when that is unset or empty, and lays down,
 * lists and reads files by paths relative to it. A set-up step or read that fails throws with the
 * errno as a number, so a test does not carry on without its files. ScopedWorkingDirectory stands
 * apart: it remembers the working directory, changes it, and goes back on destruction.
 */
#include "TempDir.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zentabi::testing {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::to_string(errno));
}

// A nonzero return makes nftw stop, so the walk ends at the first entry that cannot be removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zentabi-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
  m_path = pattern;
}

// FTW_DEPTH hands over a folder after its contents, when remove() can take it; FTW_PHYS reports
// links as themselves, so what they point to outside the folder stays.
TempDir::~TempDir() {
  // Tests make folders read-only; root removes them all the same.
  ::nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The umask cuts the mode given to open, and a file that exists keeps its own, hence the fchmod:
// 0666 under umask 022 would otherwise give 0644.
void TempDir::WriteFile(const std::string& relative, const std::string& bytes, mode_t mode) const {
  std::string path = *this / relative;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) Fail("open " + path);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("write " + path);
  ::fchmod(fd, mode);
  ::close(fd);
}

void TempDir::MakeFolder(const std::string& relative, mode_t mode) const {
  std::string path = *this / relative;
  if (::mkdir(path.c_str(), mode) != 0) Fail("mkdir " + path);
  ::chmod(path.c_str(), mode);
}

void TempDir::MakeLink(const std::string& relative, const std::string& target) const {
  std::string path = *this / relative;
  if (::symlink(target.c_str(), path.c_str()) != 0) Fail("symlink " + path);
}

// A link whose target is missing still counts as existing.
bool TempDir::Exists(const std::string& relative) const {
  struct stat st;
  return ::lstat((*this / relative).c_str(), &st) == 0;
}

std::string TempDir::ReadFile(const std::string& relative) const {
  std::ifstream in(*this / relative, std::ios::binary);
  if (!in) Fail("read " + relative);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> TempDir::List(const std::string& relative) const {
  std::string path = relative.empty() ? m_path : *this / relative;
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) Fail("opendir " + path);
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& path) : m_previous(Current()) {
  if (::chdir(path.c_str()) != 0) Fail("chdir " + path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  (void)::chdir(m_previous.c_str());
}

std::string ScopedWorkingDirectory::Current() {
  std::string path(4096, '\0');
  while (!::getcwd(path.data(), path.size())) {
    if (errno != ERANGE) Fail("getcwd");
    path.resize(path.size() * 2);
  }
  // Through c_str() the copy ends at the first zero byte, dropping the buffer's unused tail.
  return path.c_str();
}

}  // namespace zentabi::testing
