#include "keep/TrashFolder.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace zentabi {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The nearest folder at or above path that exists: a missing home trash is
// made below it, so its file system is the trash's.
Status NearestExisting(FileSystem& fs, std::string path, std::string& existing, struct stat& st) {
  for (;;) {
    const int looked = fs.FstatAt(AT_FDCWD, path, st, 0);
    if (looked == 0) {
      existing = path;
      return Status{};
    }
    if (looked != -ENOENT || path == "/") return Status::FromResult(looked, FsCall::kFstatAt);
    path = ParentPath(path);
  }
}

// files/ and info/ in an open trash folder; files/ must lie on device, for
// the kept file gets its second name there.
bool OpenTrashFolders(FileSystem& fs, const FolderHandle& root, dev_t device, TrashPlace& out) {
  FolderHandle files;
  FolderHandle info;
  if (!MakePrivateFolder(fs, root.Fd(), "files", files).Ok() ||
      !MakePrivateFolder(fs, root.Fd(), "info", info).Ok()) {
    return false;
  }
  struct stat st;
  if (fs.Fstat(files.Fd(), st) < 0 || st.st_dev != device) return false;
  out.files = std::move(files);
  out.info = std::move(info);
  return true;
}

bool OpenHomeTrash(FileSystem& fs, std::string homeTrash, dev_t device, TrashPlace& out) {
  while (homeTrash.size() > 1 && homeTrash.back() == '/') homeTrash.pop_back();
  if (homeTrash.empty() || homeTrash[0] != '/') return false;
  std::string existing;
  struct stat st;
  if (!NearestExisting(fs, homeTrash, existing, st).Ok() || st.st_dev != device) return false;
  FolderHandle folder(fs, fs.OpenAt(AT_FDCWD, existing, kFolderFlags, 0));
  if (!folder.IsOpen()) return false;
  // What is missing is made one folder at a time, each private.
  const size_t skip = existing == "/" ? 1 : existing.size() + 1;
  const std::string missing = homeTrash.size() > skip ? homeTrash.substr(skip) : std::string();
  for (size_t start = 0; start < missing.size();) {
    size_t end = missing.find('/', start);
    if (end == std::string::npos) end = missing.size();
    if (end > start) {
      FolderHandle next;
      if (!MakePrivateFolder(fs, folder.Fd(), missing.substr(start, end - start), next).Ok()) return false;
      folder = std::move(next);
    }
    start = end + 1;
  }
  if (!OpenTrashFolders(fs, folder, device, out)) return false;
  out.root = homeTrash;
  out.topdir.clear();
  return true;
}

// The top folder of the file system holding folderPath: the last folder
// upwards still on device.
Status TopdirOf(FileSystem& fs, const std::string& folderPath, dev_t device, std::string& topdir) {
  struct stat st;
  if (int looked = fs.FstatAt(AT_FDCWD, folderPath, st, AT_SYMLINK_NOFOLLOW); looked < 0) {
    return Status::FromResult(looked, FsCall::kFstatAt);
  }
  if (st.st_dev != device) return Status{EXDEV};
  std::string path = folderPath;
  while (path != "/") {
    const std::string parent = ParentPath(path);
    if (int looked = fs.FstatAt(AT_FDCWD, parent, st, 0); looked < 0) {
      return Status::FromResult(looked, FsCall::kFstatAt);
    }
    if (st.st_dev != device) break;
    path = parent;
  }
  topdir = path;
  return Status{};
}

// $topdir/.Trash/$uid: only when .Trash is a sticky folder, not a link, so
// that no other user can have put it there for us.
bool OpenSharedTrash(FileSystem& fs, const FolderHandle& top, const std::string& topdir, uid_t uid,
                     dev_t device, TrashPlace& out) {
  FolderHandle shared(fs, fs.OpenAt(top.Fd(), ".Trash", kFolderFlags | O_NOFOLLOW, 0));
  if (!shared.IsOpen()) return false;
  struct stat st;
  if (fs.Fstat(shared.Fd(), st) < 0 || !(st.st_mode & S_ISVTX)) return false;
  const std::string own = std::to_string(uid);
  FolderHandle folder;
  if (!MakePrivateFolder(fs, shared.Fd(), own, folder).Ok() || !OwnFolder(fs, folder, uid, false))
    return false;
  if (!OpenTrashFolders(fs, folder, device, out)) return false;
  out.root = JoinPath(topdir, ".Trash/" + own);
  out.topdir = topdir;
  return true;
}

bool OpenOwnTrash(FileSystem& fs, const FolderHandle& top, const std::string& topdir, uid_t uid, dev_t device,
                  TrashPlace& out) {
  const std::string name = ".Trash-" + std::to_string(uid);
  FolderHandle folder;
  if (!MakePrivateFolder(fs, top.Fd(), name, folder).Ok() || !OwnFolder(fs, folder, uid, true)) return false;
  if (!OpenTrashFolders(fs, folder, device, out)) return false;
  out.root = JoinPath(topdir, name);
  out.topdir = topdir;
  return true;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

Status MakePrivateFolder(FileSystem& fs, int parent, const std::string& name, FolderHandle& out) {
  const int made = fs.MkdirAt(parent, name, 0700);
  // A mkdir that reports failure after its work is told by the open.
  const int fd = fs.OpenAt(parent, name, kFolderFlags | O_NOFOLLOW, 0);
  if (fd < 0) {
    return made < 0 && made != -EEXIST ? Status::FromResult(made, FsCall::kMkdirAt)
                                       : Status::FromResult(fd, FsCall::kOpenAt);
  }
  out = FolderHandle(fs, fd);
  // A folder made here must last as long as what will be put in it.
  if (made != -EEXIST) {
    if (int synced = fs.Fsync(parent); synced < 0) return Status::FromResult(synced, FsCall::kFsync);
  }
  return Status{};
}

bool OwnFolder(FileSystem& fs, const FolderHandle& folder, uid_t uid, bool strict) {
  struct stat st;
  if (fs.Fstat(folder.Fd(), st) < 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return false;
  return !strict || (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

TrashPlace FindTrash(FileSystem& fs, const std::string& homeTrash, uid_t uid, const std::string& folderPath,
                     dev_t device) {
  TrashPlace place;
  if (OpenHomeTrash(fs, homeTrash, device, place)) return place;
  std::string topdir;
  if (!TopdirOf(fs, folderPath, device, topdir).Ok()) return TrashPlace{};
  FolderHandle top(fs, fs.OpenAt(AT_FDCWD, topdir, kFolderFlags, 0));
  if (!top.IsOpen()) return TrashPlace{};
  if (TrashPlace shared; OpenSharedTrash(fs, top, topdir, uid, device, shared)) return shared;
  if (TrashPlace own; OpenOwnTrash(fs, top, topdir, uid, device, own)) return own;
  return TrashPlace{};
}

}  // namespace zentabi
