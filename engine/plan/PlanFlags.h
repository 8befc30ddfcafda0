// What the scan can tell before Start about rows that will not go cleanly:
// a destination already taken, an index folder that is no folder, is
// refused, is another user's or on another file system, an entry that is a
// folder, a FIFO or device, or another user's file in a sticky folder; and
// names that begin with ".". Looks only where something exists: a folder of
// the user's own files with no index folders and no links costs no call at
// all beyond one look at the chosen folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/FileServices.h"
#include "plan/PlanList.h"

namespace zentabi {

// How the names inside an existing index folder are looked up: whichever
// costs less, one listing of the folder, or one look per row.
enum class IndexLookup { kChooseByCost, kListFolder, kLookPerRow };

struct ScannedRow {
  int32_t row = 0;
  const FolderEntry* entry = nullptr;  // in the scan's listing of the folder
  std::string indexFolder;
};

// Whether a row can have a flag at all: its entry is a folder, a link or a
// device, another user's (for user, not root), its name begins with ".", or
// its index folder is refused or already in the listing. Only those rows are
// handed to FlagRows, so a folder of new files keeps nothing per row.
bool MayBeFlagged(const std::vector<FolderEntry>& entries, const FolderEntry& entry,
                  const std::string& indexFolder, uid_t user);

// Calls list.SetPlanFlags for every row with a flag. entries is the folder's
// listing as SearchFolder gave it (sorted); a look that fails leaves its rows
// unflagged. user: whom the run will act as.
void FlagRows(const std::string& folderText, const std::vector<FolderEntry>& entries,
              const std::vector<ScannedRow>& rows, PlanList& list, const FileServices& services, uid_t user,
              IndexLookup look = IndexLookup::kChooseByCost);

// Whether an index folder owned by folderOwner may take the files of user,
// who sorts a folder owned by chosenOwner: the user's own; for root, root's
// or the chosen folder's owner's. Anyone else could take the files away.
bool MayUseIndexFolder(uid_t folderOwner, uid_t user, uid_t chosenOwner);
// Whether the chosen folder, as looked at, is sticky and keeps user from
// moving a file of fileOwner out of it: only root, the file's owner and the
// folder's owner may.
bool StickyKeeps(const struct stat& chosen, uid_t fileOwner, uid_t user);

}  // namespace zentabi
