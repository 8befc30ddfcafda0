// The marks of one row worked out again after its index folder was changed
// by hand: the same flags the scan would give it (PlanFlags.h), from a look
// at the row's file, at the folder named and at the name inside it. A few
// lstats and opens, never a listing, so a row of a folder of a million files
// is marked again at once.
#pragma once

#include <sys/types.h>

#include <string>

#include "files/FileServices.h"
#include "plan/PlanList.h"

namespace zentabi {

// name: the row's file in the chosen folder folderText; indexFolder: where
// it is to go now; user: whom the run will act as. A look that fails gives
// no flag for what it would have seen; a chosen folder that cannot be
// opened, none at all.
PlanFlags FlagOneRow(const std::string& folderText, const std::string& name, const std::string& indexFolder,
                     const FileServices& services, uid_t user);

}  // namespace zentabi
