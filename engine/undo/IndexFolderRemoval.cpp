#include "undo/IndexFolderRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>

#include "run/Contained.h"

namespace zentabi {

namespace {

// Removes name while it is the folder of that device and inode and empty.
void RemoveIfMadeAndEmpty(const FileServices& services, const FolderHandle& folder, const std::string& name,
                          dev_t device, ino_t inode) {
  Contained(
      [&] {
        struct stat st {};
        if (!services.LookAt(folder, name, st).Ok() || !S_ISDIR(st.st_mode)) return;
        if (st.st_ino != inode || st.st_dev != device) return;
        // Not empty or gone meanwhile: it stays, or is gone already.
        services.System().UnlinkAt(folder.Fd(), name, AT_REMOVEDIR);
      },
      Dropped);
}

}  // namespace

void RemoveMadeIndexFolders(const FileServices& services, const FolderHandle& folder,
                            const JournalContents& journal) {
  if (!folder.IsOpen()) return;
  // The made lines, and the records of journals written before them.
  std::map<std::string, std::pair<dev_t, ino_t>> made;
  for (const MadeFolder& folderMade : journal.made) {
    if (IsEntryName(folderMade.name))
      made.emplace(folderMade.name, std::pair{folderMade.device, folderMade.inode});
  }
  for (const JournalRecord& record : journal.records) {
    if (record.createdIndexFolder && record.indexFolderInode != 0 && IsEntryName(record.indexFolder)) {
      made.emplace(record.indexFolder, std::pair{record.placed.device, record.indexFolderInode});
    }
  }
  for (const auto& entry : made) {
    // Not a structured binding: the fuzz build's clang cannot capture one in a lambda.
    RemoveIfMadeAndEmpty(services, folder, entry.first, entry.second.first, entry.second.second);
  }
}

}  // namespace zentabi
