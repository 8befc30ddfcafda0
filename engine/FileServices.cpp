/*
 * Carries out folder listing, moving, copying, deleting and log writing through the calls of m_fs,
 * whose negative errno results become an FsStatus. Work on single entries goes through open folder
 * handles, so a folder renamed meanwhile is still the one worked on. Methods that take an entry
 * name check it with IsEntryName before any system call. CopyReplace and DeleteIfUnchanged share
 * the FileIdentity type, by which a source can be compared before it is removed.
 */
#include "FileServices.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "NameOrder.h"
#include "ReplacingCopy.h"
#include "WriteAll.h"

namespace zentabi {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

uint32_t NameAttributes(const std::string& name) {
  return !name.empty() && name[0] == '.' ? kAttrHidden : 0;
}

uint32_t ModeAttributes(mode_t mode) {
  uint32_t attributes = 0;
  if (S_ISDIR(mode)) attributes |= kAttrDirectory;
  if (S_ISLNK(mode)) attributes |= kAttrLink;
  // Only the owner's write bit counts, whoever runs the program: 0444 is read-only, 0644 is not.
  if (!(mode & S_IWUSR)) attributes |= kAttrReadOnly;
  return attributes;
}

// When an entry cannot be looked at (not for having vanished), the listing's
// own type is the best there is; whether it is read-only stays unknown.
uint32_t TypeAttributes(unsigned char type) {
  if (type == DT_DIR) return kAttrDirectory;
  if (type == DT_LNK) return kAttrLink;
  // DT_UNKNOWN, which some file systems report, ends here too and looks like a regular file.
  return 0;
}

}  // namespace

// Accepts a single path component: "a.txt" and ".x" pass, while "", ".." and "a/b" do not. A slash
// must be refused because an absolute path makes the *at calls ignore the folder's descriptor.
bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

FsStatus FileServices::SearchFolder(const std::string& folder, std::vector<FolderEntry>& out) const {
  out.clear();
  // Links are followed here: the folder is the one the user named.
  FolderHandle handle(m_fs, m_fs.OpenAt(AT_FDCWD, folder, kFolderFlags, 0));
  if (!handle.IsOpen()) return FsStatus::FromResult(handle.Fd());

  std::vector<RawDirEntry> raw;
  // The result is kept for the end, so entries delivered before an error are still listed, and the
  // error is still returned.
  const int listed = m_fs.ReadDir(handle.Fd(), raw);
  out.reserve(raw.size());
  for (RawDirEntry& entry : raw) {
    if (entry.name == "." || entry.name == "..") continue;
    // Every entry is looked at, regular files included: the listing's type
    // says nothing of the write bit, and callers tell folders from the rest
    // by the whole attribute word.
    struct stat st;
    const int looked = m_fs.FstatAt(handle.Fd(), entry.name, st, AT_SYMLINK_NOFOLLOW);
    if (looked == -ENOENT) continue;
    // The hidden bit comes from the name alone. A writable folder ".x" gets kAttrDirectory |
    // kAttrHidden, so it fails ScanFolder's test for exactly kAttrDirectory and becomes a row.
    const uint32_t attributes =
        NameAttributes(entry.name) | (looked < 0 ? TypeAttributes(entry.type) : ModeAttributes(st.st_mode));
    // The name is moved away here, so the attributes have to be worked out first.
    out.push_back(FolderEntry{std::move(entry.name), attributes});
  }
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameLess(a.name, b.name); });
  return FsStatus::FromResult(listed);
}

FsStatus FileServices::CurrentDirectory(std::string& out) const {
  return FsStatus::FromResult(m_fs.GetCwd(out));
}

FsStatus FileServices::OpenFolder(const std::string& folder, FolderHandle& out) const {
  const int fd = m_fs.OpenAt(AT_FDCWD, folder, kFolderFlags, 0);
  if (fd < 0) return FsStatus::FromResult(fd);
  // Assigned only after a successful open; on failure the caller's handle is left as it was.
  out = FolderHandle(m_fs, fd);
  return FsStatus{};
}

FsStatus FileServices::CreateFolder(const FolderHandle& parent, const std::string& name) const {
  if (!IsEntryName(name)) return FsStatus{EINVAL};
  // The umask narrows 0777. A name already taken is an error here, not a success, even if it is a
  // folder.
  return FsStatus::FromResult(m_fs.MkdirAt(parent.Fd(), name, 0777));
}

FsStatus FileServices::OpenSubfolder(const FolderHandle& parent, const std::string& name,
                                     FolderHandle& out) const {
  if (!IsEntryName(name)) return FsStatus{EINVAL};
  // Unlike OpenFolder, this refuses a symbolic link in the last place, so work meant for a
  // subfolder cannot land elsewhere.
  const int fd = m_fs.OpenAt(parent.Fd(), name, kFolderFlags | O_NOFOLLOW, 0);
  if (fd < 0) return FsStatus::FromResult(fd);
  out = FolderHandle(m_fs, fd);
  return FsStatus{};
}

FsStatus FileServices::MoveNoReplace(const FolderHandle& from, const std::string& name,
                                     const FolderHandle& to) const {
  if (!IsEntryName(name)) return FsStatus{EINVAL};
  const int renamed = m_fs.RenameAt2(from.Fd(), name, to.Fd(), name, RENAME_NOREPLACE);
  // These two errors can mean that the file system or the kernel lacks RENAME_NOREPLACE. Any other
  // result is final, including success and a name already taken.
  if (renamed != -EINVAL && renamed != -ENOSYS) return FsStatus::FromResult(renamed);

  // Without the flag a second name is made and the first removed: a link
  // cannot replace anything. Folders cannot be linked, so they stay put.
  struct stat st;
  if (int looked = m_fs.FstatAt(from.Fd(), name, st, AT_SYMLINK_NOFOLLOW); looked < 0) {
    return FsStatus::FromResult(looked);
  }
  if (S_ISDIR(st.st_mode)) return FsStatus::FromResult(renamed);
  // Flags of 0 keep linkat from following a symbolic link, so the link itself gets the second
  // name, not its target.
  if (int linked = m_fs.LinkAt(from.Fd(), name, to.Fd(), name, 0); linked < 0) {
    return FsStatus::FromResult(linked);
  }
  const int unlinked = m_fs.UnlinkAt(from.Fd(), name, 0);
  // A file left under both names would be listed, and moved, twice.
  if (unlinked < 0) m_fs.UnlinkAt(to.Fd(), name, 0);
  // The first unlink's error is returned, whatever the removal of the second name gave.
  return FsStatus::FromResult(unlinked);
}

FsStatus FileServices::CopyReplace(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                                   FileIdentity& copied, FolderFlush flush) const {
  if (!IsEntryName(name)) return FsStatus{EINVAL};
  // The last argument asks for the folder flush with this copy. Otherwise a caller can make
  // several copies and call FlushFolder once.
  ReplacingCopy copy(m_fs, from.Fd(), name, to.Fd(), flush == FolderFlush::kNow);
  return FsStatus::FromResult(copy.Run(copied));
}

FsStatus FileServices::FlushFolder(const FolderHandle& folder) const {
  return FsStatus::FromResult(m_fs.Fsync(folder.Fd()));
}

FsStatus FileServices::DeleteIfUnchanged(const FolderHandle& folder, const std::string& name,
                                         const FileIdentity& copied) const {
  if (!IsEntryName(name)) return FsStatus{EINVAL};
  struct stat st;
  if (int looked = m_fs.FstatAt(folder.Fd(), name, st, AT_SYMLINK_NOFOLLOW); looked < 0) {
    return FsStatus::FromResult(looked);
  }
  // Device and inode catch another file put under the same name; size and time catch a write in
  // place. A time differing by one nanosecond is enough to keep the file and return EBUSY.
  const bool same = st.st_dev == copied.device && st.st_ino == copied.inode && st.st_size == copied.size &&
                    st.st_mtim.tv_sec == copied.modified.tv_sec &&
                    st.st_mtim.tv_nsec == copied.modified.tv_nsec;
  if (!same) return FsStatus{EBUSY};
  return FsStatus::FromResult(m_fs.UnlinkAt(folder.Fd(), name, 0));
}

FsStatus FileServices::WriteLog(const std::string& path, std::string_view bytes, LogWrite mode) const {
  const int how = mode == LogWrite::kTruncate ? O_TRUNC : O_APPEND;
  const int fd = m_fs.OpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_CLOEXEC | how, 0666);
  if (fd < 0) return FsStatus::FromResult(fd);
  const int written = WriteAll(m_fs, fd, bytes.data(), bytes.size());
  // Closed even after a failed write, or the descriptor would leak. The write's error comes first;
  // otherwise the close's is returned, since some file systems report a failed write only then.
  const int closed = m_fs.Close(fd);
  return FsStatus::FromResult(written < 0 ? written : closed);
}

}  // namespace zentabi
