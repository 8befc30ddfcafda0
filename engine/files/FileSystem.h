// The POSIX calls the engine makes, one virtual per call, so that a test can
// stand a fault-injecting layer between the engine and the kernel (as a
// database tests its storage layer). Each call returns 0 or a value >= 0 on
// success and -errno on failure; nothing reads the global errno afterwards.
// PosixFileSystem is the real one; the tests' FaultyFileSystem
// (tests/support/) wraps any other. Implementations are thread-safe as the
// kernel is.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/LargeBlocks.h"

namespace zentabi {

// The kinds of call, for counting and for injecting faults by kind.
enum class FsCall : int {
  kOpenAt,
  kClose,
  kReadDir,  // the whole listing of an open directory
  kFstatAt,
  kFstat,
  kMkdirAt,
  kRenameAt2,  // flags = RENAME_NOREPLACE, RENAME_EXCHANGE or 0
  kLinkAt,
  kUnlinkAt,
  kRead,
  kReadAt,  // pread: at an offset, the file's own position untouched
  kWrite,
  kCopyFileRange,
  kFsync,
  kFchmod,
  kFutimens,
  kFchown,
  kFchownAt,  // a link's own owner
  kFlistxattr,
  kFgetxattr,
  kFsetxattr,
  kReadLinkAt,
  kSymlinkAt,
  kGetCwd,
  kFallocate,
  kFtruncate,
  kMapShared,
  kUnmap,
  kFlock,
  kSeek,           // lseek: SEEK_SET, SEEK_DATA or SEEK_HOLE
  kCloneFile,      // the FICLONE ioctl
  kBirthTime,      // statx's birth time
  kFatAttributes,  // FAT_IOCTL_GET_ATTRIBUTES
  kEffectiveUser,
  kCount
};

const char* FsCallName(FsCall call);

struct RawDirEntry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// A directory's entries, which may be a million.
using DirListing = LargeVector<RawDirEntry>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int OpenAt(int dirFd, const std::string& path, int flags, mode_t mode) = 0;
  virtual int Close(int fd) = 0;
  // Every entry of the directory open at fd, "." and ".." included, in the
  // kernel's order. Returns 0 or -errno; on error out holds what was read.
  virtual int ReadDir(int fd, DirListing& out) = 0;
  virtual int FstatAt(int dirFd, const std::string& path, struct stat& st, int flags) = 0;
  virtual int Fstat(int fd, struct stat& st) = 0;
  virtual int MkdirAt(int dirFd, const std::string& path, mode_t mode) = 0;
  virtual int RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                        unsigned flags) = 0;
  virtual int LinkAt(int fromDir, const std::string& from, int toDir, const std::string& to, int flags) = 0;
  virtual int UnlinkAt(int dirFd, const std::string& path, int flags) = 0;
  // Returns the byte count or -errno.
  virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) = 0;
  virtual ssize_t Write(int fd, const void* buffer, size_t size) = 0;
  virtual ssize_t CopyFileRange(int fromFd, int toFd, size_t size) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Futimens(int fd, const struct timespec times[2]) = 0;
  // owner or group (uid_t)-1 / (gid_t)-1 leaves that one as it is.
  virtual int Fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int FchownAt(int dirFd, const std::string& path, uid_t owner, gid_t group, int flags) = 0;
  // Extended attributes of an open file, whole whatever their size: every
  // name, one attribute's value, and setting one (flags as for fsetxattr).
  virtual int Flistxattr(int fd, std::vector<std::string>& names) = 0;
  virtual int Fgetxattr(int fd, const std::string& name, std::string& value) = 0;
  virtual int Fsetxattr(int fd, const std::string& name, const std::string& value, int flags) = 0;
  virtual ssize_t ReadLinkAt(int dirFd, const std::string& path, std::string& target) = 0;
  virtual int SymlinkAt(const std::string& target, int dirFd, const std::string& path) = 0;
  virtual int GetCwd(std::string& out) = 0;
  // Room on the disk for the bytes [offset, offset + length) of an open
  // file, which grows to hold them, reading as zero bytes until written.
  virtual int Fallocate(int fd, off_t offset, off_t length) = 0;
  virtual int Ftruncate(int fd, off_t length) = 0;
  // A shared, writable mapping of an open file's first length bytes: what is
  // written there is the file's, kept by the kernel whatever becomes of the
  // process.
  virtual int MapShared(int fd, size_t length, void*& address) = 0;
  virtual int Unmap(void* address, size_t length) = 0;
  // An advisory lock on an open file or folder (operation as for flock), held
  // by its open file description: other processes, and other opens in this
  // one, see it until it is unlocked or the last descriptor closes.
  virtual int Flock(int fd, int operation) = 0;
  // lseek: the new offset or -errno. SEEK_DATA and SEEK_HOLE find where a
  // sparse file's data and holes begin; SEEK_DATA at or past the last data
  // gives -ENXIO.
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;
  // The FICLONE ioctl: toFd, open for writing, becomes the whole of fromFd,
  // sharing its blocks on disk until either is written. File systems that
  // cannot share blocks say so (EOPNOTSUPP, ENOTTY, EINVAL), as do two files
  // on different file systems (EXDEV).
  virtual int CloneFile(int fromFd, int toFd) = 0;
  // When path in dirFd (links not followed; empty: dirFd itself) was made,
  // as statx tells it: -ENODATA where the file system keeps no birth time.
  virtual int BirthTime(int dirFd, const std::string& path, struct timespec& out) = 0;
  // The attribute byte a FAT or exFAT file system keeps for the file or
  // folder open at fd; -ENOTTY (or another error) where there is none.
  virtual int FatAttributes(int fd, uint32_t& attributes) = 0;
  // Whom the process acts as: whose files it may rename in a sticky folder,
  // whose folders it moves files into. Never fails.
  virtual uid_t EffectiveUser() = 0;
};

// The kernel itself.
FileSystem& PosixFileSystem();

}  // namespace zentabi
