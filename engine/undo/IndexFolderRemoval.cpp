#include "undo/IndexFolderRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>

#include "run/RunWithoutThrow.h"

namespace zentabi {

namespace {

struct FolderAsMade {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec born {};  // zero: not known
};

// Removes name while it is the folder of that device and inode, made when
// the run made it (where that is known), and empty.
void RemoveIfMadeAndEmpty(const FileServices& services, const FolderHandle& folder, const std::string& name,
                          const FolderAsMade& made) {
  RunWithoutThrow(
      [&] {
        struct stat st {};
        if (!services.LookAt(folder, name, st).Ok() || !S_ISDIR(st.st_mode)) return;
        if (st.st_ino != made.inode || st.st_dev != made.device) return;
        // A folder made later under the same inode number is not the run's.
        if (made.born.tv_sec != 0 || made.born.tv_nsec != 0) {
          struct timespec born {};
          if (services.System().BirthTime(folder.Fd(), name, born) < 0) return;
          if (born.tv_sec != made.born.tv_sec || born.tv_nsec != made.born.tv_nsec) return;
        }
        // Not empty or gone meanwhile: it stays, or is gone already.
        services.System().UnlinkAt(folder.Fd(), name, AT_REMOVEDIR);
      },
      IgnoreError);
}

}  // namespace

void RemoveMadeIndexFolders(const FileServices& services, const FolderHandle& folder,
                            const JournalContents& journal) {
  if (!folder.IsOpen()) return;
  // The made lines, and the records of journals written before them. A name
  // may have been made more than once (the first renamed away mid-run):
  // whichever stands there now is looked at.
  std::map<std::pair<std::string, ino_t>, FolderAsMade> made;
  for (const MadeFolder& folderMade : journal.made) {
    if (IsEntryName(folderMade.name))
      made.emplace(std::pair(folderMade.name, folderMade.inode),
                   FolderAsMade{folderMade.device, folderMade.inode, folderMade.born});
  }
  for (const JournalRecord& record : journal.records) {
    if (record.createdIndexFolder && record.indexFolderInode != 0 && IsEntryName(record.indexFolder)) {
      made.emplace(std::pair(record.indexFolder, record.indexFolderInode),
                   FolderAsMade{record.placed.device, record.indexFolderInode, {}});
    }
  }
  for (const auto& entry : made) {
    // Not a structured binding: the fuzz build's clang cannot capture one in a lambda.
    RemoveIfMadeAndEmpty(services, folder, entry.first.first, entry.second);
  }
}

}  // namespace zentabi
