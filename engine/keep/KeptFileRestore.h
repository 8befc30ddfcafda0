// What undo does with the keeping of a file a copy replaced once the file
// itself is at its name: its second name in the trash (or the run's backup
// folder) and its .trashinfo go, and nothing else. Places the journal names
// are checked first: undo never removes a name anywhere else. Any thread.
#pragma once

#include <string>

#include "FileServices.h"
#include "RunJournal.h"

namespace zentabi {

// Whether the kept place is one a run could have made: a trash's files folder
// with the .trashinfo beside it in info, or a folder inside chosenFolder.
bool IsKeptPlace(const KeptFile& kept, const std::string& chosenFolder);

// Removes the kept file's .trashinfo; one already gone is no failure.
FsStatus RemoveTrashInfo(const FileServices& services, const KeptFile& kept);

// The run died after keeping a file and before its copy took the name, so the
// file never left its name: its second name goes while it is still that file
// (nothing is lost with it), then its .trashinfo, or the backup folders once
// empty. Names already gone are no failure: an earlier undo may have taken them.
FsStatus ForgetKept(const FileServices& services, const KeptFile& kept, const std::string& chosenFolder);

}  // namespace zentabi
