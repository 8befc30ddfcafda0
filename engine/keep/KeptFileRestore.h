// Undo's side of a file a copy replaced: the file gets its name back once
// the copy is gone; where it never left its name, only its second name in
// the trash (or in the run's backup folder) and its .trashinfo are removed.
// The places the journal names are checked first: undo never removes a name
// anywhere else. Any thread.
#pragma once

#include <string>

#include "files/FileServices.h"
#include "keep/KeptFile.h"

namespace zentabi {

// Whether the kept place is one a run could have made: the files folder of a
// trash (named Trash, .Trash-<uid>, or .Trash/<uid>) with the .trashinfo
// beside it in info, or a folder inside chosenFolder. The one check of every
// step that touches a kept file.
bool IsKeptPlace(const KeptFile& kept, const std::string& chosenFolder);

// Removes the kept file's .trashinfo; one already gone is no failure.
Status RemoveTrashInfo(const FileServices& services, const KeptFile& kept);

// The run died after keeping a file and before its copy took the name, so the
// file never left its name: its second name goes while it is still that file
// (nothing is lost with it), then its .trashinfo, or the backup folders once
// empty. Names already gone are no failure: an earlier undo may have taken them.
Status ForgetKept(const FileServices& services, const KeptFile& kept, const std::string& chosenFolder);

// Undo: brings a kept file back to name in the folder open at indexFolder,
// never over another file (EEXIST), only while it is still the file kept
// (else ESTALE), and removes its .trashinfo. Refuses (EPERM) a kept place
// that is neither a trash's files folder nor inside chosenFolder.
Status RestoreKept(const FileServices& services, const KeptFile& kept, const std::string& chosenFolder,
                   const FolderHandle& indexFolder, const std::string& name);

// Undo of a replacing copy once the copy is gone from name in the folder open
// at indexFolder: the kept file comes back there; where the name still holds
// the kept file (the copy never took it), its keeping is forgotten; where it
// holds another file, EEXIST.
Status PutBackKept(const FileServices& services, const KeptFile& kept, const std::string& chosenFolder,
                   const FolderHandle& indexFolder, const std::string& name);

}  // namespace zentabi
