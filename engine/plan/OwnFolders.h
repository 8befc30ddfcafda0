// Folders of the program's own that a scan never lists, so that no run moves
// them away from under it: the runs folder and the user's home trash, and
// every folder that holds either (a run of the home folder would take
// ~/.local, with the journals and the trash in it), be it a folder or a
// link the path to either goes through; a file system's trash
// this user's files go to (".Trash-<uid>", ".Trash"); a run's backup folder
// (".zentabi-replaced-…"). The places are looked up once, when the scan
// first meets a folder it lists. One thread at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/FileServices.h"

namespace zentabi {

class OwnFolders {
 public:
  OwnFolders() = default;  // none
  // places: absolute paths of the folders that matter (the runs folder, the
  // home trash), whether or not they exist yet; uid: whose trash names count.
  OwnFolders(const FileServices& services, const std::vector<std::string>& places, uid_t uid);

  // Whether the entry of the scanned folder folderText is one of them, or
  // holds one.
  bool Holds(const std::string& folderText, const FolderEntry& entry) const;
  // The same for a name the user typed, whether or not it is there yet: the
  // names of a trash or a backup folder count even before one is made.
  bool HoldsName(const std::string& folderText, const std::string& name) const;

 private:
  bool IsOnPathOf(const std::string& folderText, const std::string& name) const;
  void LookUp() const;

  const FileServices* m_services = nullptr;
  std::vector<std::string> m_places;
  std::string m_trashName;  // ".Trash-<uid>"
  mutable bool m_lookedUp = false;
  mutable std::vector<std::pair<uint32_t, uint64_t>> m_folders;  // device (the scan's form), inode
};

}  // namespace zentabi
