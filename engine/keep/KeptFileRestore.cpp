#include "keep/KeptFileRestore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "keep/KeptPlace.h"

namespace zentabi {

namespace {

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Removes name from the folder at folderPath while it still is the file
// identity describes (any file when null). A name or folder gone is no failure.
Status UnlinkIfSameFile(const FileServices& services, const std::string& folderPath, const std::string& name,
                        const FileIdentity* identity) {
  FolderHandle folder;
  if (Status opened = services.OpenFolder(folderPath, folder); !opened.Ok()) {
    return opened.Errno() == ENOENT ? Status{} : opened;
  }
  struct stat st {};
  const Status looked = services.LookAt(folder, name, st);
  if (looked.Errno() == ENOENT) return Status{};
  if (!looked.Ok()) return looked;
  if (identity != nullptr && !IsSameFile(st, *identity)) {
    return Status{ESTALE};
  }
  const int unlinked = services.System().UnlinkAt(folder.Fd(), name, 0);
  if (unlinked == 0 || unlinked == -ENOENT) return Status{};
  // An unlink whose reply was lost has done its work all the same.
  if (services.LookAt(folder, name, st).Errno() == ENOENT) return Status{};
  return Status::FromResult(unlinked, FsCall::kUnlinkAt);
}

}  // namespace

bool IsKeptPlace(const KeptFile& kept, const std::string& chosenFolder) {
  if (!IsEntryName(kept.name) || !PlainAbsolute(kept.folder)) return false;
  if (kept.infoPath.empty()) return PlainAbsolute(chosenFolder) && IsInsideFolder(kept.folder, chosenFolder);
  if (LastComponent(kept.folder) != "files") return false;
  const std::string trash = Parent(kept.folder);
  const std::string trashName = LastComponent(trash);
  const bool isTrash =
      trashName == "Trash" || trashName.starts_with(".Trash-") || LastComponent(Parent(trash)) == ".Trash";
  return isTrash && kept.infoPath == trash + "/info/" + kept.name + ".trashinfo";
}

Status RemoveTrashInfo(const FileServices& services, const KeptFile& kept) {
  if (kept.infoPath.empty()) return Status{};
  return UnlinkIfSameFile(services, Parent(kept.infoPath), LastComponent(kept.infoPath), nullptr);
}

Status ForgetKept(const FileServices& services, const KeptFile& kept, const std::string& chosenFolder) {
  if (!IsKeptPlace(kept, chosenFolder)) return Status{EPERM};
  const Status status = UnlinkIfSameFile(services, kept.folder, kept.name, &kept.identity);
  if (!status.Ok()) return status;
  if (!kept.infoPath.empty()) return RemoveTrashInfo(services, kept);
  // The run's backup folder and the index folder's inside it go once empty.
  for (const std::string& folder : {kept.folder, Parent(kept.folder)}) {
    if (folder.starts_with(chosenFolder + "/")) services.System().UnlinkAt(AT_FDCWD, folder, AT_REMOVEDIR);
  }
  return Status{};
}

Status RestoreKept(const FileServices& services, const KeptFile& kept, const std::string& chosenFolder,
                   const FolderHandle& indexFolder, const std::string& name) {
  if (!IsEntryName(name) || !IsKeptPlace(kept, chosenFolder)) return Status{EPERM};
  FileSystem& fs = services.System();
  FolderHandle folder(fs, fs.OpenAt(AT_FDCWD, kept.folder, kKeptFolderFlags, 0));
  if (!folder.IsOpen()) return Status::FromResult(folder.Fd(), FsCall::kOpenAt);
  struct stat st;
  if (int looked = fs.FstatAt(folder.Fd(), kept.name, st, AT_SYMLINK_NOFOLLOW); looked < 0) {
    return Status::FromResult(looked, FsCall::kFstatAt);
  }
  if (!IsUnchanged(st, kept.identity)) return Status{ESTALE};
  const Status renamed =
      RenameNoReplace(fs, folder.Fd(), kept.name, indexFolder.Fd(), name, st.st_dev, st.st_ino);
  if (!renamed.Ok()) return renamed;
  // The file is back: what is left of its keeping is only clutter. Removed
  // once: until then it holds its name in info against any other file;
  // after, a file manager may give the name to another.
  if (!kept.infoPath.empty()) {
    // One that stays is told: the next undo finds the file back and forgets
    // the rest of its keeping (ForgetKept).
    const int unlinked = fs.UnlinkAt(AT_FDCWD, kept.infoPath, 0);
    if (unlinked < 0 && unlinked != -ENOENT &&
        fs.FstatAt(AT_FDCWD, kept.infoPath, st, AT_SYMLINK_NOFOLLOW) != -ENOENT)
      return Status::FromResult(unlinked, FsCall::kUnlinkAt);
  } else {
    RemoveEmptyBackup(fs, kept.folder, chosenFolder);
  }
  return Status{};
}

Status PutBackKept(const FileServices& services, const KeptFile& kept, const std::string& chosenFolder,
                   const FolderHandle& indexFolder, const std::string& name) {
  if (!IsKeptPlace(kept, chosenFolder)) return Status{EPERM};
  struct stat atName {};
  const Status looked = services.LookAt(indexFolder, name, atName);
  if (looked.Errno() == ENOENT) {
    // Its .trashinfo goes with it, once.
    return RestoreKept(services, kept, chosenFolder, indexFolder, name);
  }
  if (!looked.Ok()) return looked;
  // Never kept away from its name: the copy did not take it.
  if (IsSameFile(atName, kept.identity)) return ForgetKept(services, kept, chosenFolder);
  return Status{EEXIST};
}

}  // namespace zentabi
