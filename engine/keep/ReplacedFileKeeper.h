// Keeps the files that a run's copies replace, so that none is destroyed:
// before a copy takes a destination's name, the file there gets a second name
// in the user's trash as file managers know it (freedesktop.org Trash: the
// home trash when on the index folder's file system, else the file system's
// own $topdir/.Trash/$uid or $topdir/.Trash-$uid), with a .trashinfo holding
// its original path and deletion time; where no trash on that file system
// can be used, in a hidden backup folder of the run in the chosen folder.
// The second name is a hard link, so the destination name never stands
// empty; where the file system cannot link, the file is renamed away and the
// name stands empty only until the copy takes it. Trash folders are found
// once per file system and run. One per run, on the worker thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "files/FileServices.h"
#include "files/StateFolder.h"
#include "keep/KeptFile.h"
#include "keep/TrashFolder.h"

namespace zentabi {

struct KeepPlaces {
  std::string homeTrash;  // $XDG_DATA_HOME/Trash, absolute; empty when there is no home
  uid_t uid = 0;
  std::string backupName;  // the run's backup folder's name in the chosen folder, hidden
};

// The home trash for uid from these values of XDG_DATA_HOME and HOME (either
// may be null): $XDG_DATA_HOME/Trash when absolute, else
// ~/.local/share/Trash; passwordHome, uid's home in the password database,
// stands in for a missing HOME, and for a home or data folder that is not
// uid's (files/StateFolder.h).
OwnPlace HomeTrashFor(FileSystem& fs, uid_t uid, const char* xdgDataHome, const char* home,
                      const std::string& passwordHome);

// From the environment (HomeTrashFor, for the effective user) and the run's
// start time.
KeepPlaces KeepPlacesFromEnvironment(const struct timespec& runStarted);

class ReplacedFileKeeper {
 public:
  // chosenFolder: the run's folder, absolute (JournalHeader::folder);
  // chosen, when given, that folder as the run holds and claims it, where
  // the backup folder is made whatever the path names by then.
  ReplacedFileKeeper(const FileServices& services, KeepPlaces places, std::string chosenFolder,
                     const FolderHandle* chosen = nullptr);

  // Gives the file at indexFolderName/name in the chosen folder (open at
  // indexFolder; old is its lstat, not a folder) a place that survives the
  // replacement, and writes its .trashinfo. On failure nothing is left behind and the destination is as it
  // was. entry, when given, is where in the index folder the file lies now, name where it lay.
  Status Keep(const FolderHandle& indexFolder, const std::string& indexFolderName, const std::string& name,
              const struct stat& old, KeptFile& kept, const std::string& entry = {});
  // The copy did not take the name after all: the file goes back to being
  // only where it was (while the name still holds it, or is free again for a
  // moved one) and its .trashinfo goes.
  void Release(const FolderHandle& indexFolder, const std::string& name, const KeptFile& kept);

  // The run's backup folder (absolute) and how many files it holds; none
  // while only trashes took them, which the user's trash shows.
  std::string BackupFolder() const;
  int64_t KeptInBackup() const { return m_keptInBackup; }
  // How many files a trash holds for the run.
  int64_t KeptInTrash() const { return m_keptInTrash; }
  // Where kept lies from the chosen folder ("<backup>/<index folder>/<name>")
  // when it is in the run's backup folder; empty for a trash.
  std::string InBackup(const KeptFile& kept) const;

 private:
  Status KeepInTrash(const TrashPlace& trash, const FolderHandle& indexFolder,
                     const std::string& originalPath, const std::string& name, const std::string& entry,
                     const struct stat& old, KeptFile& kept);
  Status KeepInBackup(const FolderHandle& indexFolder, const std::string& indexFolderName,
                      const std::string& name, const std::string& entry, const struct stat& old,
                      KeptFile& kept);
  // Makes or opens the run's backup folder in the folder open at chosen.
  Status OpenBackup(int chosen, FolderHandle& backup);

  const FileServices& m_services;
  KeepPlaces m_places;
  std::string m_chosenFolder;
  const FolderHandle* m_chosen;
  std::string m_backupName;  // the backup folder's name once made: backupName, or the next free one
  std::map<dev_t, TrashPlace> m_trashByDevice;  // not Found() where no trash serves that file system
  int64_t m_keptInBackup = 0;
  int64_t m_keptInTrash = 0;
};

}  // namespace zentabi
