#include "files/FileSystem.h"

namespace zentabi {

const char* FsCallName(FsCall call) {
  switch (call) {
    case FsCall::kOpenAt:
      return "openat";
    case FsCall::kClose:
      return "close";
    case FsCall::kReadDir:
      return "readdir";
    case FsCall::kFstatAt:
      return "fstatat";
    case FsCall::kFstat:
      return "fstat";
    case FsCall::kMkdirAt:
      return "mkdirat";
    case FsCall::kRenameAt2:
      return "renameat2";
    case FsCall::kLinkAt:
      return "linkat";
    case FsCall::kUnlinkAt:
      return "unlinkat";
    case FsCall::kRead:
      return "read";
    case FsCall::kReadAt:
      return "pread";
    case FsCall::kWrite:
      return "write";
    case FsCall::kCopyFileRange:
      return "copy_file_range";
    case FsCall::kFsync:
      return "fsync";
    case FsCall::kFchmod:
      return "fchmod";
    case FsCall::kFutimens:
      return "futimens";
    case FsCall::kFchown:
      return "fchown";
    case FsCall::kFchownAt:
      return "fchownat";
    case FsCall::kFlistxattr:
      return "flistxattr";
    case FsCall::kFgetxattr:
      return "fgetxattr";
    case FsCall::kFsetxattr:
      return "fsetxattr";
    case FsCall::kReadLinkAt:
      return "readlinkat";
    case FsCall::kSymlinkAt:
      return "symlinkat";
    case FsCall::kGetCwd:
      return "getcwd";
    case FsCall::kFallocate:
      return "fallocate";
    case FsCall::kFtruncate:
      return "ftruncate";
    case FsCall::kMapShared:
      return "mmap";
    case FsCall::kUnmap:
      return "munmap";
    case FsCall::kFlock:
      return "flock";
    case FsCall::kSeek:
      return "lseek";
    case FsCall::kCloneFile:
      return "ficlone";
    case FsCall::kBirthTime:
      return "statx";
    case FsCall::kFatAttributes:
      return "ioctl(FAT_IOCTL_GET_ATTRIBUTES)";
    case FsCall::kEffectiveUser:
      return "geteuid";
    case FsCall::kCount:
      break;
  }
  return "unknown";
}

}  // namespace zentabi
