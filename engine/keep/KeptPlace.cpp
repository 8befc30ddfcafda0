/*
 * Compares paths purely as text, without asking the disk, and moves or removes names so that
 * another file or a folder with content stays.
 */
#include "keep/KeptPlace.h"

#include <cerrno>
#include <string_view>

#include "files/FileServices.h"
#include "keep/TrashFolder.h"

namespace zentabi {

Status RenameNoReplace(FileSystem& fs, int fromFd, const std::string& from, int toFd, const std::string& to,
                       dev_t device, ino_t inode) {
  const int renamed = fs.RenameAt2(fromFd, from, toFd, to, RENAME_NOREPLACE);
  if (renamed == 0) return Status{};
  // Both looks are needed: if the two names were already hard links to this file, finding it at to
  // alone would pass off a refused rename as done.
  if (HoldsFile(fs, toFd, to, device, inode).is && HoldsFile(fs, fromFd, from, device, inode).IsNot())
    return Status{};
  return Status::FromResult(renamed, FsCall::kRenameAt2);
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  // The slash test keeps "/a/bc" from counting as inside "/a/b".
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

bool PlainAbsolute(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  if (path == "/") return true;
  // With <=, "/a/" gets one more round at start 3, whose empty step refuses it; "/a" ends after
  // one.
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view step(path.data() + start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

void RemoveEmptyBackup(FileSystem& fs, const std::string& folder, const std::string& chosenFolder) {
  if (!IsInsideFolder(folder, chosenFolder)) return;
  // Removing a folder that still holds something fails, so the result is ignored; the inner one
  // goes first, or its parent could never be empty.
  fs.UnlinkAt(AT_FDCWD, folder, AT_REMOVEDIR);
  const std::string parent = ParentPath(folder);
  // Stops at chosenFolder itself, which is not strictly inside itself.
  if (IsInsideFolder(parent, chosenFolder)) fs.UnlinkAt(AT_FDCWD, parent, AT_REMOVEDIR);
}

}  // namespace zentabi
