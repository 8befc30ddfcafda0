// What the scan can tell before Start about rows that will not go cleanly:
// a destination already taken, an index folder that is no folder or is
// refused, an entry that is a folder. Looks only where something exists: a
// folder with no index folders and no links costs no call at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/FileServices.h"
#include "plan/PlanList.h"

namespace zentabi {

// How the names inside an existing index folder are looked up: whichever
// costs less, one listing of the folder, or one look per row.
enum class LookInside { kCheaper, kList, kLookEach };

struct ScannedRow {
  int32_t row = 0;
  const FolderEntry* entry = nullptr;  // in the scan's listing of the folder
  std::string indexFolder;
};

// Whether a row can have a flag at all: its entry is a folder or a link, or
// its index folder is refused or already in the listing. Only those rows are
// handed to FlagRows, so a folder of new files keeps nothing per row.
bool MayBeFlagged(const std::vector<FolderEntry>& entries, const FolderEntry& entry,
                  const std::string& indexFolder);

// Calls list.SetPlanFlags for every row with a flag. entries is the folder's
// listing as SearchFolder gave it (sorted); a look that fails leaves its rows
// unflagged.
void FlagRows(const std::string& folderText, const std::vector<FolderEntry>& entries,
              const std::vector<ScannedRow>& rows, PlanList& list, const FileServices& services,
              LookInside look = LookInside::kCheaper);

}  // namespace zentabi
