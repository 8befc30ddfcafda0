// Finds the trash that serves one file system, as file managers know it
// (freedesktop.org Trash): the home trash when it lies on that file system,
// else the file system's own $topdir/.Trash/$uid (when $topdir/.Trash is a
// sticky folder, not a link) or $topdir/.Trash-$uid, each made where missing
// and used only when it is the user's own. Used by ReplacedFileKeeper, on the
// worker thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "files/FileServices.h"

namespace zentabi {

struct TrashPlace {
  std::string root;    // absolute, holding files/ and info/; "" when no trash serves
  std::string topdir;  // the file system's top folder for its own trash; "" for the home trash
  FolderHandle files;
  FolderHandle info;

  bool Found() const { return !root.empty(); }
};

// folderPath: an absolute folder on device, whose file system the trash must
// serve. homeTrash: absolute, or "" when there is no home.
TrashPlace FindTrash(FileSystem& fs, const std::string& homeTrash, uid_t uid, const std::string& folderPath,
                     dev_t device);

// Makes the folder name in parent (0700) unless it is there, and opens it
// without following a link.
Status MakePrivateFolder(FileSystem& fs, int parent, const std::string& name, FolderHandle& out);

// Whether the open folder belongs to uid and, when strict, no one else may
// write in it.
bool OwnFolder(FileSystem& fs, const FolderHandle& folder, uid_t uid, bool strict);

// "/" + name at the root, folder + "/" + name elsewhere.
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder holding path ("/" for "/x").
std::string ParentPath(const std::string& path);

}  // namespace zentabi
