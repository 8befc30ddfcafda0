/*
 * Turns the engine's file calls into Linux system calls made relative to open folder descriptors.
 * Failures come back as negative errno values, so callers never read errno themselves. Calls go
 * through one of two wrappers: Retried repeats an interrupted call, Checked reports the first
 * result as it is. Folder listing, link reading and the working directory need several steps and
 * do their own error handling. The object holds no data, so one instance serves every caller.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FileSystem.h"

namespace zentabi {

namespace {

// A call interrupted by a signal before it did anything is simply made again.
// close is the exception: Linux has released the descriptor even then.
template <typename Call>
auto Retried(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0) return result;
    // The cast keeps the negated code in the call's own type, int or ssize_t: ENOENT, 2, comes
    // back as -2.
    if (errno != EINTR) return -static_cast<decltype(result)>(errno);
  }
}

// Must wrap the call directly, since anything run in between could overwrite errno.
int Checked(int result) {
  return result < 0 ? -errno : result;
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
      // Saved first, because close may set errno itself.
      int error = errno;
      ::close(copy);
      return -error;
    }
    // The copy shares fd's position, which an earlier listing left at the end.
    ::rewinddir(dir);
    int error = 0;
    for (;;) {
      // readdir returns null both at the end and on failure, and leaves errno alone at the end;
      // only a zero set before each call tells them apart.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (!entry) {
        error = errno;
        break;
      }
      out.push_back(RawDirEntry{std::string(entry->d_name), entry->d_type});
    }
    ::closedir(dir);
    // Zero after a full listing; after a failure part-way, out keeps the entries read so far.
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

  // May write fewer bytes than asked, so the caller has to go on with the rest.
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    return Retried([&] { return ::write(fd, buffer, size); });
  }

  ssize_t CopyFileRange(int fromFd, int toFd, size_t size) override {
    // With null offsets both descriptors' own positions are used and advanced, so repeated calls
    // carry on where the last one stopped.
    return Retried([&] { return ::copy_file_range(fromFd, nullptr, toFd, nullptr, size, 0); });
  }

  int Fsync(int fd) override {
    return Retried([&] { return ::fsync(fd); });
  }

  int Fchmod(int fd, mode_t mode) override { return Checked(::fchmod(fd, mode)); }

  int Futimens(int fd, const struct timespec times[2]) override { return Checked(::futimens(fd, times)); }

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
      // A target of exactly 256 bytes fills the first buffer and is read again with 512.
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
      // ERANGE means the path and its terminating null did not fit: 256 characters need 257 bytes,
      // so the next try has 512.
      if (errno != ERANGE) return -errno;
      buffer.resize(buffer.size() * 2);
    }
  }
};

}  // namespace

FileSystem& PosixFileSystem() {
  // Built on the first call, which C++ makes safe across threads, and kept until the program
  // exits.
  static KernelFileSystem kernel;
  return kernel;
}

}  // namespace zentabi
