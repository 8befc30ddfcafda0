#include "files/WholeReads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentabi::kernel {

namespace {

// Asks for the size, then for the bytes; ERANGE says they grew in between,
// and asking again catches up.
template <typename Call>
int WholeAttribute(Call call, std::string& out) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return -errno;
    out.resize(static_cast<size_t>(size));
    if (size == 0) return 0;
    const ssize_t got = call(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return -errno;
  }
}

}  // namespace

int ReadWholeDirectory(int fd, DirListing& out) {
  out.clear();
  // closedir closes the descriptor it was given, and the caller keeps fd.
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return -errno;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    int error = errno;
    ::close(copy);
    return -error;
  }
  // The copy shares fd's position, which an earlier listing left at the end.
  ::rewinddir(dir);
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      error = errno;
      break;
    }
    out.push_back(RawDirEntry{std::string(entry->d_name), entry->d_type});
  }
  ::closedir(dir);
  return -error;
}

int ListAttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  if (int result =
          WholeAttribute([&](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); }, list);
      result < 0) {
    return result;
  }
  for (size_t start = 0; start < list.size();) {
    const size_t end = list.find('\0', start);
    if (end == std::string::npos) break;
    if (end > start) names.emplace_back(list, start, end - start);
    start = end + 1;
  }
  return 0;
}

int ReadAttribute(int fd, const std::string& name, std::string& value) {
  return WholeAttribute(
      [&](char* buffer, size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); }, value);
}

ssize_t ReadLinkTarget(int dirFd, const std::string& path, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = ::readlinkat(dirFd, path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return -errno;
    // A full buffer may hold a cut target: only a shorter result is whole.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      target = std::move(buffer);
      return length;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int ReadWorkingDirectory(std::string& out) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::strlen(buffer.c_str()));
      out = std::move(buffer);
      return 0;
    }
    if (errno != ERANGE) return -errno;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace zentabi::kernel
