#include "undo/TemporaryCopyRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "files/TemporaryCopyName.h"
#include "keep/TrashFolder.h"
#include "run/RunWithoutThrow.h"

namespace zentabi {

namespace {

// The temporary copies the journal recorded in one index folder, with that
// folder's device and inode as recorded.
struct IndexFolderTemporaries {
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<const TemporaryCopy*> copies;
};

// The record a temporary copy's commit followed: the row whose name it took.
const JournalRecord* RecordOf(const JournalContents& journal, const std::string& indexFolder,
                              const FileIdentity& placed) {
  for (const JournalRecord& record : journal.records) {
    if (record.indexFolder == indexFolder && record.placed.device == placed.device &&
        record.placed.inode == placed.inode) {
      return &record;
    }
  }
  return nullptr;
}

// Whether the row's kept place holds the file st describes.
bool KeptHolds(const FileServices& services, const JournalRecord& record, const struct stat& st) {
  if (!record.kept || !IsEntryName(record.kept->name) || record.kept->folder.empty()) return false;
  struct stat kept {};
  return services.System().FstatAt(AT_FDCWD, JoinPath(record.kept->folder, record.kept->name), kept,
                                   AT_SYMLINK_NOFOLLOW) == 0 &&
         kept.st_dev == st.st_dev && kept.st_ino == st.st_ino;
}

// A kill came after the commit swapped the copy into the row's name and before
// it settled what came out, which lies under the temporary name (st): the
// file the copy replaced, another program's file saved meanwhile, a folder.
// Where another name keeps that file (the trash, or its own name once undo
// brought it back), this one is only an extra link and goes; anything else
// takes its name back, from the copy (which then goes) or where it stands
// empty. Never over anything but the copy.
void SettleSwappedOut(const FileServices& services, const FolderHandle& index, const TemporaryCopy& copy,
                      const struct stat& st, const JournalRecord& record) {
  if (!IsEntryName(record.name)) return;
  FileSystem& fs = services.System();
  if (!S_ISDIR(st.st_mode) && st.st_nlink > 1 &&
      (HoldsFile(fs, index.Fd(), record.name, st.st_dev, st.st_ino).is || KeptHolds(services, record, st))) {
    fs.UnlinkAt(index.Fd(), copy.name, 0);
    return;
  }
  struct stat atName {};
  const Status looked = services.LookAt(index, record.name, atName);
  if (looked.Errno() == ENOENT) {
    fs.RenameAt2(index.Fd(), copy.name, index.Fd(), record.name, RENAME_NOREPLACE);
    return;
  }
  if (!looked.Ok() || !IsSameFile(atName, copy.recordPlaced)) return;
  fs.RenameAt2(index.Fd(), copy.name, index.Fd(), record.name, RENAME_EXCHANGE);
  // Only the copy itself goes, whatever the swap's reply said.
  if (HoldsFile(fs, index.Fd(), copy.name, copy.recordPlaced.device, copy.recordPlaced.inode).is) {
    fs.UnlinkAt(index.Fd(), copy.name, 0);
  }
}

void RemoveFrom(const FileServices& services, const FolderHandle& folder, const std::string& indexFolder,
                const IndexFolderTemporaries& temporaries, const JournalContents& journal) {
  FolderHandle index;
  if (!services.OpenSubfolder(folder, indexFolder, index).Ok()) return;
  struct stat st {};
  if (!services.LookAtFolder(index, st).Ok() || st.st_dev != temporaries.device ||
      st.st_ino != temporaries.inode)
    return;
  for (const TemporaryCopy* copy : temporaries.copies) {
    if (!services.LookAt(index, copy->name, st).Ok()) continue;
    // After its record, the name may hold what the commit swapped out: only
    // the copy itself is the run's to remove.
    if (copy->recordPlaced.inode != 0 && !IsSameFile(st, copy->recordPlaced)) {
      if (const JournalRecord* record = RecordOf(journal, indexFolder, copy->recordPlaced)) {
        SettleSwappedOut(services, index, *copy, st, *record);
      }
      continue;
    }
    if (!(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
    services.System().UnlinkAt(index.Fd(), copy->name, 0);
  }
}

}  // namespace

void RemoveTemporaryCopies(const FileServices& services, const FolderHandle& folder,
                           const JournalContents& journal) {
  if (!folder.IsOpen()) return;
  std::map<std::string, IndexFolderTemporaries> byFolder;
  for (const TemporaryCopy& temporary : journal.temporaries) {
    if (!IsEntryName(temporary.indexFolder) || !IsTemporaryCopyName(temporary.name)) continue;
    IndexFolderTemporaries& temporaries = byFolder[temporary.indexFolder];
    // A folder made anew under the same name is not the one the copy was in.
    if (!temporaries.copies.empty() &&
        (temporaries.device != temporary.device || temporaries.inode != temporary.inode))
      continue;
    temporaries.device = temporary.device;
    temporaries.inode = temporary.inode;
    temporaries.copies.push_back(&temporary);
  }
  for (const auto& entry : byFolder) {
    // Not a structured binding: the fuzz build's clang cannot capture one in a lambda.
    RunWithoutThrow([&] { RemoveFrom(services, folder, entry.first, entry.second, journal); }, IgnoreError);
  }
}

}  // namespace zentabi
