/*
 * Carries out FileSystem's operations as direct Linux system calls, with PosixFileSystem handing
 * out the one object that makes them. Calls worth repeating after a signal go through
 * RetryOnInterrupt; the others are made once and turn errno into a negative result on the spot, so
 * a failure with EIO reaches the caller as -EIO. The object has no fields: descriptors, offsets
 * and locks live in the kernel, and closing or unmapping stays with the caller.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/msdos_fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "files/FileSystem.h"
#include "files/KernelCalls.h"
#include "files/WholeReads.h"

namespace zentabi {

namespace {

using kernel::ResultOrErrno;
using kernel::RetryOnInterrupt;

// The kernel itself: one call each, the calls with answers of any size in
// WholeReads.cpp.
class KernelFileSystem final : public FileSystem {
 public:
  // O_CLOEXEC is added whatever the caller passes, so that no descriptor leaks into a program
  // started by exec.
  int OpenAt(int dirFd, const std::string& path, int flags, mode_t mode) override {
    return RetryOnInterrupt([&] { return ::openat(dirFd, path.c_str(), flags | O_CLOEXEC, mode); });
  }

  int Close(int fd) override { return ResultOrErrno(::close(fd)); }

  int ReadDir(int fd, DirListing& out) override { return kernel::ReadWholeDirectory(fd, out); }

  int FstatAt(int dirFd, const std::string& path, struct stat& st, int flags) override {
    return ResultOrErrno(::fstatat(dirFd, path.c_str(), &st, flags));
  }

  int Fstat(int fd, struct stat& st) override { return ResultOrErrno(::fstat(fd, &st)); }

  int MkdirAt(int dirFd, const std::string& path, mode_t mode) override {
    return ResultOrErrno(::mkdirat(dirFd, path.c_str(), mode));
  }

  int RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                unsigned flags) override {
    return ResultOrErrno(::renameat2(fromDir, from.c_str(), toDir, to.c_str(), flags));
  }

  int LinkAt(int fromDir, const std::string& from, int toDir, const std::string& to, int flags) override {
    return ResultOrErrno(::linkat(fromDir, from.c_str(), toDir, to.c_str(), flags));
  }

  int UnlinkAt(int dirFd, const std::string& path, int flags) override {
    return ResultOrErrno(::unlinkat(dirFd, path.c_str(), flags));
  }

  ssize_t Read(int fd, void* buffer, size_t size) override {
    // A short count is returned as it is and 0 means the end, so callers needing a full buffer
    // must loop.
    return RetryOnInterrupt([&] { return ::read(fd, buffer, size); });
  }

  ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) override {
    return RetryOnInterrupt([&] { return ::pread(fd, buffer, size, offset); });
  }

  ssize_t Write(int fd, const void* buffer, size_t size) override {
    return RetryOnInterrupt([&] { return ::write(fd, buffer, size); });
  }

  ssize_t CopyFileRange(int fromFd, int toFd, size_t size) override {
    // Null offsets make the kernel use and advance both descriptors' own positions. ReplacingCopy
    // counts on this when it changes over to Read and Write midway.
    return RetryOnInterrupt([&] { return ::copy_file_range(fromFd, nullptr, toFd, nullptr, size, 0); });
  }

  int Fsync(int fd) override {
    return RetryOnInterrupt([&] { return ::fsync(fd); });
  }

  int Fchmod(int fd, mode_t mode) override { return ResultOrErrno(::fchmod(fd, mode)); }

  int Futimens(int fd, const struct timespec times[2]) override {
    return ResultOrErrno(::futimens(fd, times));
  }

  int Fchown(int fd, uid_t owner, gid_t group) override { return ResultOrErrno(::fchown(fd, owner, group)); }

  int FchownAt(int dirFd, const std::string& path, uid_t owner, gid_t group, int flags) override {
    return ResultOrErrno(::fchownat(dirFd, path.c_str(), owner, group, flags));
  }

  int Flistxattr(int fd, std::vector<std::string>& names) override {
    return kernel::ListAttributeNames(fd, names);
  }

  int Fgetxattr(int fd, const std::string& name, std::string& value) override {
    return kernel::ReadAttribute(fd, name, value);
  }

  int Fsetxattr(int fd, const std::string& name, const std::string& value, int flags) override {
    // Passed with its size, the value may hold null bytes; the name ends at its first.
    return ResultOrErrno(::fsetxattr(fd, name.c_str(), value.data(), value.size(), flags));
  }

  ssize_t ReadLinkAt(int dirFd, const std::string& path, std::string& target) override {
    return kernel::ReadLinkTarget(dirFd, path, target);
  }

  int SymlinkAt(const std::string& target, int dirFd, const std::string& path) override {
    return ResultOrErrno(::symlinkat(target.c_str(), dirFd, path.c_str()));
  }

  int GetCwd(std::string& out) override { return kernel::ReadWorkingDirectory(out); }

  // Never emulated by writing zeros: a file system that cannot reserve says so.
  int Fallocate(int fd, off_t offset, off_t length) override {
    return ResultOrErrno(::fallocate(fd, 0, offset, length));
  }

  int Ftruncate(int fd, off_t length) override { return ResultOrErrno(::ftruncate(fd, length)); }

  int MapShared(int fd, size_t length, void*& address) override {
    // The mapping outlives a close of fd and lasts until Unmap. On failure address is left as it
    // was.
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return -errno;
    address = mapped;
    return 0;
  }

  int Unmap(void* address, size_t length) override { return ResultOrErrno(::munmap(address, length)); }
  // Not repeated after a signal: a blocking wait that is interrupted returns -EINTR.
  int Flock(int fd, int operation) override { return ResultOrErrno(::flock(fd, operation)); }

  off_t Seek(int fd, off_t offset, int whence) override {
    const off_t result = ::lseek(fd, offset, whence);
    return result < 0 ? -errno : result;
  }

  int CloneFile(int fromFd, int toFd) override {
    // The ioctl is made on the destination and takes the source as its argument, the reverse of
    // the parameter order.
    return RetryOnInterrupt([&] { return ::ioctl(toFd, FICLONE, fromFd); });
  }

  int BirthTime(int dirFd, const std::string& path, struct timespec& out) override {
    struct statx st {};
    // An empty path asks about dirFd itself, which the kernel accepts only with AT_EMPTY_PATH.
    const int flags = AT_SYMLINK_NOFOLLOW | (path.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(dirFd, path.c_str(), flags, STATX_BTIME, &st) != 0) return -errno;
    // statx succeeds even where the file system keeps no birth time; only the returned mask tells,
    // and without this check a zero time would pass for a real one.
    if ((st.stx_mask & STATX_BTIME) == 0) return -ENODATA;
    out = {static_cast<time_t>(st.stx_btime.tv_sec), static_cast<long>(st.stx_btime.tv_nsec)};
    return 0;
  }

  int FatAttributes(int fd, uint32_t& attributes) override {
    __u32 value = 0;
    const int result = RetryOnInterrupt([&] { return ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &value); });
    // Written only on success, and a success is always reported as 0.
    if (result >= 0) attributes = value;
    return result < 0 ? result : 0;
  }

  uid_t EffectiveUser() override { return ::geteuid(); }
};

}  // namespace

FileSystem& PosixFileSystem() {
  // Built on the first call, which the language makes safe between threads, and shared by all
  // callers from then on.
  static KernelFileSystem kernel;
  return kernel;
}

}  // namespace zentabi
