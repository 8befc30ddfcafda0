// Marks, during the scan, the rows that will not sort cleanly, so that the
// window shows them before Start: a destination name already taken; an index
// folder that is not a folder, is refused, belongs to another user or lies
// on another file system; an entry that is a folder, a FIFO or a device;
// another user's file in a sticky folder; a name that begins with ".". It
// looks only where something exists: a folder of the user's own files with
// no index folders and no links costs no system call beyond one look at the
// chosen folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/FileServices.h"
#include "plan/PlanList.h"

namespace zentabi {

// How the scan checks which names already exist in an existing index
// folder: by listing the folder once, by one lookup per row, or by whichever
// of the two costs less for that folder.
enum class IndexLookup { kChooseByCost, kListFolder, kLookPerRow };

struct ScannedRow {
  int32_t row = 0;
  const FolderEntry* entry = nullptr;  // in the scan's listing of the folder
  std::string indexFolder;
};

// Whether a row can get a flag at all: its entry is a folder, a link or a
// device, or another user's (for user, not root), its name begins with ".",
// or its index folder is refused or already in the listing. Only those rows
// are handed to FlagRows, so a folder of new files costs no memory per row.
bool MayBeFlagged(const std::vector<FolderEntry>& entries, const FolderEntry& entry,
                  const std::string& indexFolder, uid_t user);

// Calls list.SetPlanFlags for every row with a flag. entries: the folder's
// listing as SearchFolder returned it (sorted). A lookup that fails leaves
// its rows unflagged. user: the user the run will act as.
void FlagRows(const std::string& folderText, const std::vector<FolderEntry>& entries,
              const std::vector<ScannedRow>& rows, PlanList& list, const FileServices& services, uid_t user,
              IndexLookup look = IndexLookup::kChooseByCost);

// Whether an index folder owned by folderOwner may receive the files of
// user, who sorts a folder owned by chosenOwner: only when it is the user's
// own, or for root, root's or the chosen folder owner's. Any other owner
// could take the files away.
bool MayUseIndexFolder(uid_t folderOwner, uid_t user, uid_t chosenOwner);
// Whether the chosen folder (chosen, from stat) is sticky and so forbids
// user to move a file of fileOwner out of it: only root, the file's owner
// and the folder's owner may.
bool StickyKeeps(const struct stat& chosen, uid_t fileOwner, uid_t user);

}  // namespace zentabi
