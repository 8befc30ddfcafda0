#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/FileSystem.h"

namespace zentabi {

namespace {

// A call interrupted by a signal before it did anything is simply made again.
// close is the exception: Linux has released the descriptor even then.
template <typename Call>
auto Retried(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0) return result;
    if (errno != EINTR) return -static_cast<decltype(result)>(errno);
  }
}

int Checked(int result) {
  return result < 0 ? -errno : result;
}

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

class KernelFileSystem final : public FileSystem {
 public:
  int OpenAt(int dirFd, const std::string& path, int flags, mode_t mode) override {
    return Retried([&] { return ::openat(dirFd, path.c_str(), flags | O_CLOEXEC, mode); });
  }

  int Close(int fd) override { return Checked(::close(fd)); }

  int ReadDir(int fd, std::vector<RawDirEntry>& out) override {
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

  int FstatAt(int dirFd, const std::string& path, struct stat& st, int flags) override {
    return Checked(::fstatat(dirFd, path.c_str(), &st, flags));
  }

  int Fstat(int fd, struct stat& st) override { return Checked(::fstat(fd, &st)); }

  int MkdirAt(int dirFd, const std::string& path, mode_t mode) override {
    return Checked(::mkdirat(dirFd, path.c_str(), mode));
  }

  int RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                unsigned flags) override {
    return Checked(::renameat2(fromDir, from.c_str(), toDir, to.c_str(), flags));
  }

  int LinkAt(int fromDir, const std::string& from, int toDir, const std::string& to, int flags) override {
    return Checked(::linkat(fromDir, from.c_str(), toDir, to.c_str(), flags));
  }

  int UnlinkAt(int dirFd, const std::string& path, int flags) override {
    return Checked(::unlinkat(dirFd, path.c_str(), flags));
  }

  ssize_t Read(int fd, void* buffer, size_t size) override {
    return Retried([&] { return ::read(fd, buffer, size); });
  }

  ssize_t Write(int fd, const void* buffer, size_t size) override {
    return Retried([&] { return ::write(fd, buffer, size); });
  }

  ssize_t CopyFileRange(int fromFd, int toFd, size_t size) override {
    return Retried([&] { return ::copy_file_range(fromFd, nullptr, toFd, nullptr, size, 0); });
  }

  int Fsync(int fd) override {
    return Retried([&] { return ::fsync(fd); });
  }

  int Fchmod(int fd, mode_t mode) override { return Checked(::fchmod(fd, mode)); }

  int Futimens(int fd, const struct timespec times[2]) override { return Checked(::futimens(fd, times)); }

  int Fchown(int fd, uid_t owner, gid_t group) override { return Checked(::fchown(fd, owner, group)); }

  int FchownAt(int dirFd, const std::string& path, uid_t owner, gid_t group, int flags) override {
    return Checked(::fchownat(dirFd, path.c_str(), owner, group, flags));
  }

  int Flistxattr(int fd, std::vector<std::string>& names) override {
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

  int Fgetxattr(int fd, const std::string& name, std::string& value) override {
    return WholeAttribute(
        [&](char* buffer, size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); }, value);
  }

  int Fsetxattr(int fd, const std::string& name, const std::string& value, int flags) override {
    return Checked(::fsetxattr(fd, name.c_str(), value.data(), value.size(), flags));
  }

  ssize_t ReadLinkAt(int dirFd, const std::string& path, std::string& target) override {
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

  int SymlinkAt(const std::string& target, int dirFd, const std::string& path) override {
    return Checked(::symlinkat(target.c_str(), dirFd, path.c_str()));
  }

  int GetCwd(std::string& out) override {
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

  // Never emulated by writing zeros: a file system that cannot reserve says so.
  int Fallocate(int fd, off_t offset, off_t length) override {
    return Checked(::fallocate(fd, 0, offset, length));
  }

  int Ftruncate(int fd, off_t length) override { return Checked(::ftruncate(fd, length)); }

  int MapShared(int fd, size_t length, void*& address) override {
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return -errno;
    address = mapped;
    return 0;
  }

  int Unmap(void* address, size_t length) override { return Checked(::munmap(address, length)); }
};

}  // namespace

FileSystem& PosixFileSystem() {
  static KernelFileSystem kernel;
  return kernel;
}

}  // namespace zentabi
