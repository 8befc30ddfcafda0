#include "files/FileServices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "files/LargeBlocks.h"
#include "files/OwnFiles.h"
#include "files/ReplacingCopy.h"
#include "files/WriteAll.h"
#include "naming/NameOrder.h"

namespace zentabi {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

uint32_t ModeAttributes(mode_t mode) {
  uint32_t attributes = 0;
  if (S_ISDIR(mode)) attributes |= kAttrDirectory;
  if (S_ISLNK(mode)) attributes |= kAttrLink;
  if (S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode)) attributes |= kAttrDevice;
  if (!(mode & S_IWUSR)) attributes |= kAttrReadOnly;
  return attributes;
}

// An entry of a listing, by its place there and its name's order key.
struct ListingPlace {
  uint64_t key;
  uint32_t at;
};

// The listing's entries but the dots, in name order: by key, the name order
// telling only ties apart (NameOrderKey).
LargeVector<ListingPlace> InNameOrder(const DirListing& listing) {
  LargeVector<ListingPlace> places;
  places.reserve(listing.size());
  for (size_t at = 0; at < listing.size(); ++at) {
    const std::string& name = listing[at].name;
    if (name == "." || name == "..") continue;
    places.push_back(ListingPlace{NameOrderKey(name), static_cast<uint32_t>(at)});
  }
  std::sort(places.begin(), places.end(), [&listing](const ListingPlace& a, const ListingPlace& b) {
    if (a.key != b.key) return a.key < b.key;
    return NameLess(listing[a.at].name, listing[b.at].name);
  });
  return places;
}

// When an entry cannot be looked at (not for having vanished), the listing's
// own type is the best there is; whether it is read-only stays unknown.
uint32_t TypeAttributes(unsigned char type) {
  if (type == DT_DIR) return kAttrDirectory;
  if (type == DT_LNK) return kAttrLink;
  return 0;
}

// The hidden bit FAT and NTFS both keep (ATTR_HIDDEN, FILE_ATTRIBUTE_HIDDEN).
constexpr uint32_t kFileSystemHidden = 0x02;
constexpr char kNtfsAttributes[] = "system.ntfs_attrib";

// Where a folder's subfolders keep a hidden bit of the file system's own:
// asked once of the folder itself, so that other file systems cost one call.
class HiddenBits {
 public:
  HiddenBits(FileSystem& fs, int folder) : m_fs(fs) {
    uint32_t attributes = 0;
    std::string value;
    if (fs.FatAttributes(folder, attributes) == 0) {
      m_kind = Kind::kFat;
    } else if (fs.Fgetxattr(folder, kNtfsAttributes, value) >= 0 && value.size() >= 4) {
      m_kind = Kind::kNtfs;
    }
  }

  // Whether the subfolder name of folder carries the bit; a subfolder that
  // cannot be asked is taken as plain.
  bool Hidden(int folder, const std::string& name) const {
    if (m_kind == Kind::kNone) return false;
    const int fd = m_fs.OpenAt(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return false;
    uint32_t attributes = 0;
    bool read = false;
    if (m_kind == Kind::kFat) {
      read = m_fs.FatAttributes(fd, attributes) == 0;
    } else {
      std::string value;
      read = m_fs.Fgetxattr(fd, kNtfsAttributes, value) >= 0 && value.size() >= 4;
      // Little-endian, as ntfs-3g gives it.
      if (read)
        for (int at = 3; at >= 0; --at) attributes = attributes << 8 | static_cast<unsigned char>(value[at]);
    }
    m_fs.Close(fd);
    return read && (attributes & kFileSystemHidden) != 0;
  }

 private:
  enum class Kind { kNone, kFat, kNtfs };
  FileSystem& m_fs;
  Kind m_kind = Kind::kNone;
};

FileAtName Holds(FileSystem& fs, int folder, const std::string& name, const struct stat& st) {
  return HoldsFile(fs, folder, name, st.st_dev, st.st_ino);
}

// A move where renameat2 cannot refuse to replace: a second name is made (a
// link never replaces anything) and the first removed. Whatever a call
// reports, the disk decides what happened, and no step removes a name unless
// another still holds the file, so the file never ends under no name.
Status MoveByLink(FileSystem& fs, int from, const std::string& name, int to, const std::string& target,
                  const struct stat& st) {
  const int linked = fs.LinkAt(from, name, to, target, 0);
  // EEXIST says the name belongs to another file; any other error may have
  // come after the link was made, and then the move goes on from there.
  if (linked < 0 && (linked == -EEXIST || !Holds(fs, to, target, st).is))
    return Status::FromResult(linked, FsCall::kLinkAt);

  const int unlinked = fs.UnlinkAt(from, name, 0);
  if (unlinked == 0) return Status{};
  const FileAtName atSource = Holds(fs, from, name, st);
  const FileAtName atDestination = Holds(fs, to, target, st);
  if (atSource.IsNot() && atDestination.is) return Status{};  // the source went all the same
  // A file left under both names would be listed, and moved, twice: the new
  // name goes, but only while the source still holds the file.
  if (atSource.is && atDestination.is) {
    const int removed = fs.UnlinkAt(to, target, 0);
    // Should that fail too, and not have been done after all, both names hold
    // the file: nothing is lost, and the error told is the one that left the
    // second name.
    if (removed < 0 && Holds(fs, to, target, st).is) return Status::FromResult(removed, FsCall::kUnlinkAt);
  }
  return Status::FromResult(unlinked, FsCall::kUnlinkAt);
}

}  // namespace

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

ScanIdentity ScanIdentityOf(const FileIdentity& identity) {
  const auto major = static_cast<uint64_t>(::major(identity.device));
  const auto minor = static_cast<uint64_t>(::minor(identity.device));
  if (major >= (1u << 12) || minor >= (1u << 20)) return ScanIdentity{};
  return ScanIdentity{
      static_cast<uint64_t>(identity.inode), static_cast<int64_t>(identity.size),
      static_cast<int64_t>(identity.modified.tv_sec) * 1'000'000'000 + identity.modified.tv_nsec,
      static_cast<uint32_t>(major << 20 | minor)};
}

FileIdentity IdentityOf(const ScanIdentity& identity) {
  FileIdentity full;
  full.device = ::makedev(identity.device >> 20, identity.device & ((1u << 20) - 1));
  full.inode = static_cast<ino_t>(identity.inode);
  full.size = static_cast<off_t>(identity.size);
  // Floored, so that a time before 1970 keeps its nanoseconds in range.
  int64_t seconds = identity.modifiedNs / 1'000'000'000;
  int64_t nanoseconds = identity.modifiedNs % 1'000'000'000;
  if (nanoseconds < 0) {
    nanoseconds += 1'000'000'000;
    --seconds;
  }
  full.modified.tv_sec = static_cast<time_t>(seconds);
  full.modified.tv_nsec = static_cast<long>(nanoseconds);
  return full;
}

bool IsSameFile(const struct stat& st, const FileIdentity& identity) {
  return st.st_dev == identity.device && st.st_ino == identity.inode;
}

bool IsUnchanged(const struct stat& st, const FileIdentity& identity) {
  return IsSameFile(st, identity) && st.st_size == identity.size &&
         st.st_mtim.tv_sec == identity.modified.tv_sec && st.st_mtim.tv_nsec == identity.modified.tv_nsec;
}

FileAtName HoldsFile(FileSystem& fs, int folderFd, const std::string& name, dev_t device, ino_t inode) {
  struct stat now;
  const int looked = fs.FstatAt(folderFd, name, now, AT_SYMLINK_NOFOLLOW);
  if (looked == -ENOENT) return FileAtName{};
  if (looked < 0) return FileAtName{Status::FromResult(looked, FsCall::kFstatAt)};
  return FileAtName{Status{}, now.st_dev == device && now.st_ino == inode};
}

bool IsEntryName(std::string_view name) {
  // A NUL would end the name the kernel reads: "..\0x" is "..".
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

Status FileServices::SearchFolder(const std::string& folder, std::vector<FolderEntry>& out,
                                  const ScanCancel* cancel) const {
  out.clear();
  // Links are followed here: the folder is the one the user named.
  FolderHandle handle(m_fs, m_fs.OpenAt(AT_FDCWD, folder, kFolderFlags, 0));
  if (!handle.IsOpen()) return Status::FromResult(handle.Fd(), FsCall::kOpenAt);

  DirListing raw;
  const int listed = m_fs.ReadDir(handle.Fd(), raw);
  const HiddenBits hidden(m_fs, handle.Fd());
  // Put in order before being looked at, each entry is written once, in its
  // place, rather than moved about afterwards.
  const LargeVector<ListingPlace> places = InNameOrder(raw);
  ReserveLarge(out, places.size());
  for (const ListingPlace& place : places) {
    RawDirEntry& entry = raw[place.at];
    if (cancel != nullptr && cancel->Cancelled()) {
      out.clear();
      return Status{ECANCELED};
    }
    // Every entry is looked at, regular files included: the listing's type
    // says nothing of the write bit, and callers tell folders from the rest
    // by the whole attribute word.
    struct stat st;
    const int looked = m_fs.FstatAt(handle.Fd(), entry.name, st, AT_SYMLINK_NOFOLLOW);
    if (looked == -ENOENT) continue;
    uint32_t attributes = looked < 0 ? TypeAttributes(entry.type) : ModeAttributes(st.st_mode);
    if (attributes == kAttrDirectory && hidden.Hidden(handle.Fd(), entry.name)) attributes |= kAttrHidden;
    out.push_back(FolderEntry{std::move(entry.name),
                              looked < 0 ? ScanIdentity{} : ScanIdentityOf(IdentityOf(st)), attributes,
                              looked < 0 ? 0u : static_cast<uint32_t>(st.st_uid)});
  }
  return Status::FromResult(listed, FsCall::kReadDir);
}

Status FileServices::LookAtEntry(const FolderHandle& folder, const std::string& name,
                                 FolderEntry& out) const {
  if (!IsEntryName(name)) return Status{EINVAL};
  struct stat st;
  const int looked = m_fs.FstatAt(folder.Fd(), name, st, AT_SYMLINK_NOFOLLOW);
  if (looked < 0) return Status::FromResult(looked, FsCall::kFstatAt);
  out = FolderEntry{name, ScanIdentityOf(IdentityOf(st)), ModeAttributes(st.st_mode),
                    static_cast<uint32_t>(st.st_uid)};
  return Status{};
}

Status FileServices::CurrentDirectory(std::string& out) const {
  return Status::FromResult(m_fs.GetCwd(out), FsCall::kGetCwd);
}

Status FileServices::OpenFolder(const std::string& folder, FolderHandle& out) const {
  const int fd = m_fs.OpenAt(AT_FDCWD, folder, kFolderFlags, 0);
  if (fd < 0) return Status::FromResult(fd, FsCall::kOpenAt);
  out = FolderHandle(m_fs, fd);
  return Status{};
}

Status FileServices::PathOf(const FolderHandle& folder, std::string& out) const {
  out.clear();
  const ssize_t length = m_fs.ReadLinkAt(AT_FDCWD, "/proc/self/fd/" + std::to_string(folder.Fd()), out);
  if (length < 0) return Status::FromResult(length, FsCall::kReadLinkAt);
  // A folder removed meanwhile has no path to go back to.
  if (out.empty() || out[0] != '/') return Status{ENOENT};
  return Status{};
}

Status FileServices::CreateFolder(const FolderHandle& parent, const std::string& name) const {
  if (!IsEntryName(name)) return Status{EINVAL};
  return Status::FromResult(m_fs.MkdirAt(parent.Fd(), name, 0777), FsCall::kMkdirAt);
}

Status FileServices::OpenSubfolder(const FolderHandle& parent, const std::string& name,
                                   FolderHandle& out) const {
  if (!IsEntryName(name)) return Status{EINVAL};
  const int fd = m_fs.OpenAt(parent.Fd(), name, kFolderFlags | O_NOFOLLOW, 0);
  if (fd < 0) return Status::FromResult(fd, FsCall::kOpenAt);
  out = FolderHandle(m_fs, fd);
  return Status{};
}

Status FileServices::ListFolder(const FolderHandle& folder, DirListing& out) const {
  out.clear();
  const int listed = m_fs.ReadDir(folder.Fd(), out);
  std::erase_if(out, [](const RawDirEntry& entry) { return entry.name == "." || entry.name == ".."; });
  return Status::FromResult(listed, FsCall::kReadDir);
}

Status FileServices::LookAt(const FolderHandle& folder, const std::string& name, struct stat& st,
                            bool followLink) const {
  if (!IsEntryName(name)) return Status{EINVAL};
  return Status::FromResult(m_fs.FstatAt(folder.Fd(), name, st, followLink ? 0 : AT_SYMLINK_NOFOLLOW),
                            FsCall::kFstatAt);
}

Status FileServices::LookAtFolder(const FolderHandle& folder, struct stat& st) const {
  return Status::FromResult(m_fs.Fstat(folder.Fd(), st), FsCall::kFstat);
}

Status FileServices::MoveNoReplace(const FolderHandle& from, const std::string& name,
                                   const FolderHandle& to) const {
  return MoveNoReplaceAs(from, name, to, name);
}

Status FileServices::MoveNoReplaceAs(const FolderHandle& from, const std::string& name,
                                     const FolderHandle& to, const std::string& target) const {
  if (!IsEntryName(name) || !IsEntryName(target)) return Status{EINVAL};
  const int renamed = m_fs.RenameAt2(from.Fd(), name, to.Fd(), target, RENAME_NOREPLACE);
  // These say a name was missing or taken: nothing was done.
  if (renamed == 0 || renamed == -EEXIST || renamed == -ENOENT)
    return Status::FromResult(renamed, FsCall::kRenameAt2);

  struct stat st;
  const int looked = m_fs.FstatAt(from.Fd(), name, st, AT_SYMLINK_NOFOLLOW);
  // A rename whose reply was lost has done its work all the same.
  struct stat moved;
  if (looked == -ENOENT && m_fs.FstatAt(to.Fd(), target, moved, AT_SYMLINK_NOFOLLOW) == 0) return Status{};
  const bool noFlag = renamed == -EINVAL || renamed == -ENOSYS;
  if (looked < 0)
    return noFlag ? Status::FromResult(looked, FsCall::kFstatAt)
                  : Status::FromResult(renamed, FsCall::kRenameAt2);
  // Folders cannot be linked, so they stay put.
  if (!noFlag || S_ISDIR(st.st_mode)) return Status::FromResult(renamed, FsCall::kRenameAt2);
  return MoveByLink(m_fs, from.Fd(), name, to.Fd(), target, st);
}

Status FileServices::ExchangeNames(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                                   const std::string& target) const {
  if (!IsEntryName(name) || !IsEntryName(target)) return Status{EINVAL};
  return Status::FromResult(m_fs.RenameAt2(from.Fd(), name, to.Fd(), target, RENAME_EXCHANGE),
                            FsCall::kRenameAt2);
}

Status FileServices::CopyReplace(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                                 FileIdentity& copied, FolderFlush flush) const {
  if (!IsEntryName(name)) return Status{EINVAL};
  ReplacingCopy copy(m_fs, from.Fd(), name, to.Fd(), flush == FolderFlush::kNow);
  return copy.Run(copied);
}

Status FileServices::CopyNoReplace(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                                   const FileIdentity& expected) const {
  if (!IsEntryName(name)) return Status{EINVAL};
  ReplacingCopy copy(m_fs, from.Fd(), name, to.Fd(), true);
  FileIdentity copied;
  FileIdentity made;
  if (Status prepared = copy.Prepare(copied, made); !prepared.Ok()) return prepared;
  const bool same = copied.device == expected.device && copied.inode == expected.inode &&
                    copied.size == expected.size && copied.modified.tv_sec == expected.modified.tv_sec &&
                    copied.modified.tv_nsec == expected.modified.tv_nsec;
  if (!same) return Status{ESTALE};
  return copy.CommitNoReplace(made);
}

Status ClaimLock(FileSystem& fs, int fd, int operation) {
  const int locked = fs.Flock(fd, operation | LOCK_NB);
  if (locked == 0) return Status{};
  if (locked == -EWOULDBLOCK) return Status{EBUSY};
  if (locked == -EOPNOTSUPP || locked == -ENOSYS || locked == -EINVAL) return Status{};
  return Status::FromResult(locked < 0 ? locked : -EIO, FsCall::kFlock);
}

Status FileServices::LockFolder(const FolderHandle& folder) const {
  return ClaimLock(m_fs, folder.Fd(), LOCK_EX);
}

Status FileServices::FlushFolder(const FolderHandle& folder) const {
  return Status::FromResult(m_fs.Fsync(folder.Fd()), FsCall::kFsync);
}

Status FileServices::DeleteIfUnchanged(const FolderHandle& folder, const std::string& name,
                                       const FileIdentity& copied) const {
  if (!IsEntryName(name)) return Status{EINVAL};
  struct stat st;
  if (int looked = m_fs.FstatAt(folder.Fd(), name, st, AT_SYMLINK_NOFOLLOW); looked < 0) {
    return Status::FromResult(looked, FsCall::kFstatAt);
  }
  if (!IsUnchanged(st, copied)) return Status{EBUSY};
  const int unlinked = m_fs.UnlinkAt(folder.Fd(), name, 0);
  // An unlink whose reply was lost has done its work: the source is gone, and
  // the row must say so, for its copy is now the only one. ENOENT says so
  // too: the file stood there a moment ago.
  if (unlinked < 0 && Holds(m_fs, folder.Fd(), name, st).IsNot()) return Status{};
  return Status::FromResult(unlinked, FsCall::kUnlinkAt);
}

// The log's name may lie in a folder others write (a shared start-up
// folder): what stands there is written only when it is the user's own
// regular file that no one else may write; a link, a pipe (which would hold
// the run before any file moved), a device or another user's file is left
// untouched, EACCES. Only a file found so is truncated, after the look.
Status FileServices::OpenLog(const std::string& path, LogWrite mode, int& fd, mode_t made) const {
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  const int how = mode == LogWrite::kTruncate ? 0 : O_APPEND;
  // A name that goes between the two opens is looked for again, a few times.
  for (int tries = 0; tries < 3; ++tries) {
    fd = m_fs.OpenAt(AT_FDCWD, path, kFlags | O_CREAT | O_EXCL | how, made);
    if (fd >= 0) return Status{};
    if (fd != -EEXIST) return Status::FromResult(std::exchange(fd, -1), FsCall::kOpenAt);
    fd = m_fs.OpenAt(AT_FDCWD, path, kFlags | how, 0);
    if (fd == -ENOENT) continue;
    if (fd < 0) return Status::FromResult(std::exchange(fd, -1), FsCall::kOpenAt);
    struct stat st {};
    Status checked = Status::FromResult(m_fs.Fstat(fd, st), FsCall::kFstat);
    const uid_t user = m_fs.EffectiveUser();
    if (checked.Ok() && !IsOwnUnsharedFile(st, user, PrivateGroupOf(user))) checked = Status{EACCES};
    if (checked.Ok() && mode == LogWrite::kTruncate)
      checked = Status::FromResult(m_fs.Ftruncate(fd, 0), FsCall::kFtruncate);
    if (checked.Ok()) return checked;
    m_fs.Close(std::exchange(fd, -1));
    return checked;
  }
  fd = -1;
  return Status{ENOENT};
}

Status FileServices::WriteLog(const std::string& path, std::string_view bytes, LogWrite mode) const {
  int fd = -1;
  if (Status opened = OpenLog(path, mode, fd); !opened.Ok()) return opened;
  const Status written = WriteAll(m_fs, fd, bytes.data(), bytes.size());
  const Status closed = Status::FromResult(m_fs.Close(fd), FsCall::kClose);
  return written.Ok() ? closed : written;
}

}  // namespace zentabi
