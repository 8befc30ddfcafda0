#include "files/ReplacingCopy.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>
#include <vector>

#include "files/TemporaryCopyName.h"
#include "files/WriteAll.h"

namespace zentabi {

namespace {

constexpr int kTempAttempts = 64;
// How often a name taken meanwhile is swapped with before the copy gives up.
constexpr int kSwapAttempts = 8;
// The kernel copies in chunks sized to take about kChunkTime each, so that an
// abort is seen soon on a slow disk while a fast one makes few calls.
constexpr size_t kFirstKernelChunk = size_t{1} << 20;
constexpr size_t kLargestKernelChunk = size_t{1} << 30;
constexpr auto kChunkTime = std::chrono::milliseconds(25);
constexpr size_t kBufferSize = size_t{128} << 10;
// A copy that could not be given the source's owner and group belongs to
// whoever runs the program, and set-user-ID and set-group-ID bits would hand
// the owner's rights to someone else: they follow only with the owner.
constexpr mode_t kModeBitsWithoutOwner = S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX;
constexpr mode_t kModeBitsWithOwner = kModeBitsWithoutOwner | S_ISUID | S_ISGID;

// Errors that say only that this kernel or file system cannot copy in the
// kernel between these two files, so plain reads and writes must.
bool NeedsReadWrite(long error) {
  return error == -EXDEV || error == -ENOSYS || error == -EINVAL || error == -EOPNOTSUPP;
}

// Errors that say only that these two files cannot share blocks, so the data
// must be copied.
bool CannotShare(int error) {
  return error == -EOPNOTSUPP || error == -EXDEV || error == -EINVAL || error == -ENOTTY || error == -ENOSYS;
}

// Errors of SEEK_DATA that say only that the file system does not tell holes.
bool CannotTellHoles(off_t error) {
  return error == -EINVAL || error == -EOPNOTSUPP || error == -ENOSYS;
}

// st_blocks counts in these, whatever the file system's block size.
constexpr off_t kBlockUnit = 512;

// An owner or group this process may not give (EINVAL: an id its user
// namespace cannot map): the copy goes on without, as mv does.
bool NotPermitted(int error) {
  return error == -EPERM || error == -EINVAL;
}

// An attribute the file system does not take, or the process may not read or
// set: the copy goes on without it, as mv does.
bool NotTaken(int error) {
  return error == -EOPNOTSUPP || error == -EPERM || error == -EACCES;
}

// Gives the copy the source's owner and group through chown (fchown or
// fchownat, the call named). both: whether both were kept; when the process
// may not set them, a group of the user's own may still be kept.
template <typename Chown>
Status KeepOwner(const struct stat& source, FsCall call, bool& both, Chown chown) {
  both = false;
  int result = chown(source.st_uid, source.st_gid);
  if (result == 0) {
    both = true;
    return Status{};
  }
  if (!NotPermitted(result)) return Status::FromResult(result, call);
  result = chown(static_cast<uid_t>(-1), source.st_gid);
  return NotPermitted(result) ? Status{} : Status::FromResult(result, call);
}

Status KindError(mode_t mode) {
  return Status{S_ISDIR(mode) ? EISDIR : EINVAL};
}

}  // namespace

ReplacingCopy::ReplacingCopy(FileSystem& fs, int fromFolder, const std::string& name, int toFolder,
                             bool flushFolder)
    : m_fs(fs), m_fromFolder(fromFolder), m_name(name), m_toFolder(toFolder), m_flushFolder(flushFolder) {}

ReplacingCopy::~ReplacingCopy() {
  if (m_tempFd >= 0) m_fs.Close(m_tempFd);
  if (m_temporary == TemporaryHolds::kCopy || m_temporary == TemporaryHolds::kSwappedOut) {
    m_fs.UnlinkAt(m_toFolder, m_tempName, 0);
  }
  if (m_sourceFd >= 0) m_fs.Close(m_sourceFd);
}

Status ReplacingCopy::Run(FileIdentity& copied) {
  FileIdentity copy;
  const Status prepared = Prepare(copied, copy);
  return prepared.Ok() ? Commit() : prepared;
}

Status ReplacingCopy::Prepare(FileIdentity& copied, FileIdentity& copy) {
  // Looking before opening keeps devices and fifos from ever being opened.
  struct stat source {};
  if (int result = m_fs.FstatAt(m_fromFolder, m_name, source, AT_SYMLINK_NOFOLLOW); result < 0) {
    return Status::FromResult(result, FsCall::kFstatAt);
  }
  Status result;
  if (S_ISLNK(source.st_mode)) {
    result = CopyLink(source, copy);
  } else if (S_ISREG(source.st_mode)) {
    result = CopyFile(source, copy);
  } else {
    result = KindError(source.st_mode);
  }
  if (result.Ok()) copied = IdentityOf(source);
  return result;
}

Status ReplacingCopy::Commit() {
  return ReplaceDestination();
}

Status ReplacingCopy::CopyFile(struct stat& source, FileIdentity& copy) {
  m_sourceFd = m_fs.OpenAt(m_fromFolder, m_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (m_sourceFd < 0) return Status::FromResult(m_sourceFd, FsCall::kOpenAt);
  // The entry may have been swapped since it was looked at; what counts is
  // what was opened.
  if (int result = m_fs.Fstat(m_sourceFd, source); result < 0)
    return Status::FromResult(result, FsCall::kFstat);
  if (!S_ISREG(source.st_mode)) return KindError(source.st_mode);

  if (Status result = CreateTempFile(); !result.Ok()) return result;
  if (Status result = CopyData(source); !result.Ok()) return result;
  // The owner first: a change of owner clears set-ID bits and file
  // capabilities, which the attributes and the mode then put back.
  bool bothKept = false;
  const Status owner = KeepOwner(source, FsCall::kFchown, bothKept,
                                 [&](uid_t uid, gid_t gid) { return m_fs.Fchown(m_tempFd, uid, gid); });
  if (!owner.Ok()) return owner;
  if (Status result = CopyAttributes(); !result.Ok()) return result;
  const mode_t kept = bothKept ? kModeBitsWithOwner : kModeBitsWithoutOwner;
  if (int result = m_fs.Fchmod(m_tempFd, source.st_mode & kept); result < 0) {
    return Status::FromResult(result, FsCall::kFchmod);
  }
  const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
  if (int result = m_fs.Futimens(m_tempFd, times); result < 0)
    return Status::FromResult(result, FsCall::kFutimens);
  if (int result = m_fs.Fsync(m_tempFd); result < 0) return Status::FromResult(result, FsCall::kFsync);
  struct stat made {};
  if (int result = m_fs.Fstat(m_tempFd, made); result < 0) return Status::FromResult(result, FsCall::kFstat);
  copy = IdentityOf(made);
  return Status::FromResult(m_fs.Close(std::exchange(m_tempFd, -1)), FsCall::kClose);
}

Status ReplacingCopy::CopyLink(const struct stat& source, FileIdentity& copy) {
  std::string target;
  if (ssize_t result = m_fs.ReadLinkAt(m_fromFolder, m_name, target); result < 0) {
    return Status::FromResult(result, FsCall::kReadLinkAt);
  }
  if (Status result = CreateTempLink(target); !result.Ok()) return result;
  bool bothKept = false;
  const Status owner = KeepOwner(source, FsCall::kFchownAt, bothKept, [&](uid_t uid, gid_t gid) {
    return m_fs.FchownAt(m_toFolder, m_tempName, uid, gid, AT_SYMLINK_NOFOLLOW);
  });
  if (!owner.Ok()) return owner;
  struct stat made {};
  if (int result = m_fs.FstatAt(m_toFolder, m_tempName, made, AT_SYMLINK_NOFOLLOW); result < 0) {
    return Status::FromResult(result, FsCall::kFstatAt);
  }
  copy = IdentityOf(made);
  return Status{};
}

Status ReplacingCopy::CreateTempFile() {
  int result = -EEXIST;
  for (int attempt = 0; attempt < kTempAttempts && result == -EEXIST; ++attempt) {
    std::string name = RandomTemporaryCopyName();
    if (m_onTemporaryName) m_onTemporaryName(name);
    result = m_fs.OpenAt(m_toFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (result >= 0) {
      m_tempFd = result;
      m_tempName = std::move(name);
      m_temporary = TemporaryHolds::kCopy;
      return Status{};
    }
    // The file may have been made before the error (a lost reply); the name
    // is ours alone unless it was taken.
    if (result != -EEXIST) m_fs.UnlinkAt(m_toFolder, name, 0);
  }
  return Status::FromResult(result, FsCall::kOpenAt);
}

Status ReplacingCopy::CreateTempLink(const std::string& target) {
  int result = -EEXIST;
  for (int attempt = 0; attempt < kTempAttempts && result == -EEXIST; ++attempt) {
    std::string name = RandomTemporaryCopyName();
    if (m_onTemporaryName) m_onTemporaryName(name);
    result = m_fs.SymlinkAt(target, m_toFolder, name);
    if (result == 0) {
      m_tempName = std::move(name);
      m_temporary = TemporaryHolds::kCopy;
    }
    if (result < 0 && result != -EEXIST) m_fs.UnlinkAt(m_toFolder, name, 0);
  }
  return Status::FromResult(result, FsCall::kSymlinkAt);
}

Status ReplacingCopy::CopyData(const struct stat& source) {
  if (Stopped()) return Status{ECANCELED};
  // Where the file system shares blocks, the copy costs neither room nor time.
  const int cloned = m_fs.CloneFile(m_sourceFd, m_tempFd);
  if (cloned == 0) return Status{};
  if (!CannotShare(cloned)) return Status::FromResult(cloned, FsCall::kCloneFile);
  // Blocks that cover the size leave no hole to keep.
  if (source.st_blocks * kBlockUnit >= source.st_size) return CopyRange(source.st_size, true);
  return CopyDataExtents(source.st_size);
}

Status ReplacingCopy::CopyDataExtents(off_t size) {
  off_t at = 0;
  for (;;) {
    if (Stopped()) return Status{ECANCELED};
    const off_t data = m_fs.Seek(m_sourceFd, at, SEEK_DATA);
    if (data == -ENXIO) break;  // only a hole from here to the end
    if (data < 0 && (at != 0 || !CannotTellHoles(data))) return Status::FromResult(data, FsCall::kSeek);
    // A file system that cannot tell holes: all of it is data, read from the
    // start, wherever the refused seek may have left the source.
    if (data < 0) {
      const off_t start = m_fs.Seek(m_sourceFd, 0, SEEK_SET);
      return start < 0 ? Status::FromResult(start, FsCall::kSeek) : CopyRange(size, true);
    }
    const off_t hole = m_fs.Seek(m_sourceFd, data, SEEK_HOLE);
    if (hole < 0) return Status::FromResult(hole, FsCall::kSeek);
    if (hole <= data) break;
    for (const int fd : {m_sourceFd, m_tempFd}) {
      if (off_t moved = m_fs.Seek(fd, data, SEEK_SET); moved < 0)
        return Status::FromResult(moved, FsCall::kSeek);
    }
    if (Status result = CopyRange(hole - data, false); !result.Ok()) return result;
    at = hole;
  }
  // The size alone makes a trailing hole.
  return at < size ? Status::FromResult(m_fs.Ftruncate(m_tempFd, size), FsCall::kFtruncate) : Status{};
}

Status ReplacingCopy::CopyRange(off_t length, bool toTheEnd) {
  off_t copiedBytes = 0;
  size_t chunk = kFirstKernelChunk;
  for (;;) {
    if (!toTheEnd && copiedBytes >= length) return Status{};
    if (Stopped()) return Status{ECANCELED};
    if (m_readWrite) return CopyByReadWrite(toTheEnd ? -1 : length - copiedBytes);
    const auto started = std::chrono::steady_clock::now();
    const size_t asked = toTheEnd ? chunk : std::min(chunk, static_cast<size_t>(length - copiedBytes));
    ssize_t copied = m_fs.CopyFileRange(m_sourceFd, m_tempFd, asked);
    if (copied < 0) {
      if (!NeedsReadWrite(copied)) return Status::FromResult(copied, FsCall::kCopyFileRange);
      m_readWrite = true;
      continue;
    }
    // Some file systems report an end at once for files whose size they do
    // not know in advance; reading finds out.
    if (copied == 0) {
      if (copiedBytes != 0 || length <= 0) return Status{};
      m_readWrite = true;
      continue;
    }
    copiedBytes += copied;
    const auto took = std::chrono::steady_clock::now() - started;
    if (took < kChunkTime / 2) {
      chunk = std::min(chunk * 2, kLargestKernelChunk);
    } else if (took > kChunkTime * 2) {
      chunk = std::max(chunk / 2, kBufferSize);
    }
  }
}

Status ReplacingCopy::CopyByReadWrite(off_t length) {
  // Both offsets moved together so far, so reading on from here is right.
  std::vector<char> buffer(kBufferSize);
  for (off_t left = length; length < 0 || left > 0;) {
    if (Stopped()) return Status{ECANCELED};
    const size_t asked = length < 0 ? buffer.size() : std::min(buffer.size(), static_cast<size_t>(left));
    ssize_t got = m_fs.Read(m_sourceFd, buffer.data(), asked);
    if (got <= 0) return Status::FromResult(got, FsCall::kRead);
    if (Status result = WriteAll(m_fs, m_tempFd, buffer.data(), static_cast<size_t>(got)); !result.Ok()) {
      return result;
    }
    left -= got;
  }
  return Status{};
}

bool ReplacingCopy::Stopped() const {
  return m_abort != nullptr && m_abort->load() != 0;
}

Status ReplacingCopy::CopyAttributes() {
  std::vector<std::string> names;
  const int listed = m_fs.Flistxattr(m_sourceFd, names);
  if (listed == -EOPNOTSUPP) return Status{};
  if (listed < 0) return Status::FromResult(listed, FsCall::kFlistxattr);
  std::string value;
  for (const std::string& name : names) {
    const int got = m_fs.Fgetxattr(m_sourceFd, name, value);
    if (got == -ENODATA || NotTaken(got)) continue;  // removed since it was listed, or not ours to read
    if (got < 0) return Status::FromResult(got, FsCall::kFgetxattr);
    const int set = m_fs.Fsetxattr(m_tempFd, name, value, 0);
    if (set < 0 && !NotTaken(set)) return Status::FromResult(set, FsCall::kFsetxattr);
  }
  return Status{};
}

Status ReplacingCopy::FlushedFolder() {
  return m_flushFolder ? Status::FromResult(m_fs.Fsync(m_toFolder), FsCall::kFsync) : Status{};
}

Status ReplacingCopy::CommitBySwap(const FileIdentity& copy, bool occupied, bool& swapped) {
  swapped = false;
  for (int attempt = 0; attempt < kSwapAttempts; ++attempt, occupied = !occupied) {
    if (occupied) {
      const int exchanged = m_fs.RenameAt2(m_toFolder, m_tempName, m_toFolder, m_name, RENAME_EXCHANGE);
      // A reply lost after the swap took effect: the name holds the copy.
      if (exchanged == 0 || HoldsFile(m_fs, m_toFolder, m_name, copy.device, copy.inode).is) {
        swapped = true;
        m_temporary = TemporaryHolds::kSwappedOut;
        return FlushedFolder();
      }
      if (exchanged == -EINVAL || exchanged == -ENOSYS || exchanged == -EOPNOTSUPP)
        return ReplaceDestination();
      // Nothing to swap with: the name stands empty.
      if (exchanged != -ENOENT) return Status::FromResult(exchanged, FsCall::kRenameAt2);
    } else {
      const int renamed = m_fs.RenameAt2(m_toFolder, m_tempName, m_toFolder, m_name, RENAME_NOREPLACE);
      if (renamed == 0 || HoldsFile(m_fs, m_toFolder, m_name, copy.device, copy.inode).is) {
        m_temporary = TemporaryHolds::kNothing;
        return FlushedFolder();
      }
      if (renamed == -EINVAL) return ReplaceDestination();
      // Taken meanwhile: swapped with next.
      if (renamed != -EEXIST) return Status::FromResult(renamed, FsCall::kRenameAt2);
    }
  }
  return Status{EEXIST, FsCall::kRenameAt2};
}

Status ReplacingCopy::CommitNoReplace(const FileIdentity& copy) {
  return CommitNoReplaceAs(copy, m_name);
}

Status ReplacingCopy::CommitNoReplaceAs(const FileIdentity& copy, const std::string& target) {
  int placed = m_fs.RenameAt2(m_toFolder, m_tempName, m_toFolder, target, RENAME_NOREPLACE);
  FsCall placing = FsCall::kRenameAt2;
  // A file system that cannot refuse to replace still refuses a second link.
  if (placed == -EINVAL) {
    placed = m_fs.LinkAt(m_toFolder, m_tempName, m_toFolder, target, 0);
    placing = FsCall::kLinkAt;
    if (placed == 0 || HoldsFile(m_fs, m_toFolder, target, copy.device, copy.inode).is) {
      // The name holds the copy: the temporary one goes now, or with this object.
      if (m_fs.UnlinkAt(m_toFolder, m_tempName, 0) == 0) m_temporary = TemporaryHolds::kNothing;
      return FlushedFolder();
    }
  }
  // A rename whose reply was lost: the name holds the copy.
  if (placed < 0 && !HoldsFile(m_fs, m_toFolder, target, copy.device, copy.inode).is) {
    return Status::FromResult(placed, placing);
  }
  m_temporary = TemporaryHolds::kNothing;
  return FlushedFolder();
}

Status ReplacingCopy::DropSwapped() {
  const int removed = m_fs.UnlinkAt(m_toFolder, m_tempName, 0);
  if (removed == 0 || removed == -ENOENT) m_temporary = TemporaryHolds::kNothing;
  return removed == -ENOENT ? Status{} : Status::FromResult(removed, FsCall::kUnlinkAt);
}

Status ReplacingCopy::SwapBack() {
  const int exchanged = m_fs.RenameAt2(m_toFolder, m_tempName, m_toFolder, m_name, RENAME_EXCHANGE);
  // Back, the temporary name holds the copy again and goes with it. Not
  // known to be back: what came out must never go as a temporary copy.
  m_temporary = exchanged < 0 ? TemporaryHolds::kLeftAlone : TemporaryHolds::kCopy;
  return Status::FromResult(exchanged, FsCall::kRenameAt2);
}

Status ReplacingCopy::ReplaceDestination() {
  if (int result = m_fs.RenameAt2(m_toFolder, m_tempName, m_toFolder, m_name, 0); result < 0) {
    // A rename whose reply was lost has put the copy in place: the temporary
    // name, ours alone, is gone.
    struct stat st;
    if (result == -ENOENT || m_fs.FstatAt(m_toFolder, m_tempName, st, AT_SYMLINK_NOFOLLOW) != -ENOENT) {
      return Status::FromResult(result, FsCall::kRenameAt2);
    }
  }
  m_temporary = TemporaryHolds::kNothing;
  // Until the folder is flushed the new name may not survive a crash, and the
  // source must not be deleted on the strength of it.
  return FlushedFolder();
}

}  // namespace zentabi
