#include "undo/IndexFolderRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "run/Contained.h"

namespace zentabi {

namespace {

// A folder the run was about to make and no record speaks of: the run was
// killed after making it. It goes when it is empty and changed no sooner
// than the run was about to make it, which one that was there before is
// not; on doubt (a coarser clock on its file system) it stays.
void RemoveFolderMadeBeforeAnyRecord(const FileServices& services, const FolderHandle& folder,
                                     const FolderIntent& intent) {
  if (!IsEntryName(intent.name)) return;
  Contained(
      [&] {
        struct stat st {};
        if (!services.LookAt(folder, intent.name, st).Ok() || !S_ISDIR(st.st_mode)) return;
        const bool changedSince = st.st_ctim.tv_sec != intent.notBefore.tv_sec
                                      ? st.st_ctim.tv_sec > intent.notBefore.tv_sec
                                      : st.st_ctim.tv_nsec >= intent.notBefore.tv_nsec;
        if (changedSince) services.System().UnlinkAt(folder.Fd(), intent.name, AT_REMOVEDIR);
      },
      Dropped);
}

}  // namespace

void RemoveMadeIndexFolders(const FileServices& services, const FolderHandle& folder,
                            const JournalContents& journal) {
  if (!folder.IsOpen()) return;
  std::map<std::string, const JournalRecord*> created;
  std::unordered_set<std::string_view> recorded;  // index folders some record speaks of
  for (const JournalRecord& record : journal.records) {
    recorded.insert(record.indexFolder);
    if (record.createdIndexFolder && record.indexFolderInode != 0 && IsEntryName(record.indexFolder)) {
      created.emplace(record.indexFolder, &record);
    }
  }
  for (const FolderIntent& intent : journal.folders) {
    if (!recorded.contains(intent.name)) RemoveFolderMadeBeforeAnyRecord(services, folder, intent);
  }
  for (const auto& entry : created) {
    // Not a structured binding: the fuzz build's clang cannot capture one in a lambda.
    const std::string& name = entry.first;
    const JournalRecord* record = entry.second;
    Contained(
        [&] {
          struct stat st {};
          if (!services.LookAt(folder, name, st).Ok() || !S_ISDIR(st.st_mode)) return;
          if (st.st_ino != record->indexFolderInode || st.st_dev != record->placed.device) return;
          // Not empty or gone meanwhile: it stays, or is gone already.
          services.System().UnlinkAt(folder.Fd(), name, AT_REMOVEDIR);
        },
        Dropped);
  }
}

}  // namespace zentabi
