#include "undo/TemporaryCopyRemoval.h"

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "files/TemporaryCopyName.h"
#include "run/Contained.h"

namespace zentabi {

namespace {

// The temporary names one index folder (as the journal saw it) was told of.
struct Told {
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<const TemporaryCopy*> copies;
};

void RemoveFrom(const FileServices& services, const FolderHandle& folder, const std::string& indexFolder,
                const Told& told) {
  FolderHandle index;
  if (!services.OpenSubfolder(folder, indexFolder, index).Ok()) return;
  struct stat st {};
  if (!services.LookAtFolder(index, st).Ok() || st.st_dev != told.device || st.st_ino != told.inode) return;
  for (const TemporaryCopy* copy : told.copies) {
    if (!services.LookAt(index, copy->name, st).Ok() || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
      continue;
    // After its record, the name may hold what the commit swapped out: only
    // the copy itself is the run's.
    if (copy->recordPlaced.inode != 0 && !IsSameFile(st, copy->recordPlaced)) continue;
    services.System().UnlinkAt(index.Fd(), copy->name, 0);
  }
}

}  // namespace

void RemoveTemporaryCopies(const FileServices& services, const FolderHandle& folder,
                           const JournalContents& journal) {
  if (!folder.IsOpen()) return;
  std::map<std::string, Told> byFolder;
  for (const TemporaryCopy& temporary : journal.temporaries) {
    if (!IsEntryName(temporary.indexFolder) || !IsTemporaryCopyName(temporary.name)) continue;
    Told& told = byFolder[temporary.indexFolder];
    // A folder made anew under the same name is not the one the copy was in.
    if (!told.copies.empty() && (told.device != temporary.device || told.inode != temporary.inode)) continue;
    told.device = temporary.device;
    told.inode = temporary.inode;
    told.copies.push_back(&temporary);
  }
  for (const auto& entry : byFolder) {
    // Not a structured binding: the fuzz build's clang cannot capture one in a lambda.
    Contained([&] { RemoveFrom(services, folder, entry.first, entry.second); }, Dropped);
  }
}

}  // namespace zentabi
