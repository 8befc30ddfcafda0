// The last step of an undo: removes the index folders its run made, each
// only while it is still the folder the run made and is empty. Only a folder
// the journal says the run made is removed: one that existed before the run
// stays, however it changed meanwhile. Worker thread.
#pragma once

#include "files/FileServices.h"
#include "journal/RunJournal.h"

namespace zentabi {

// folder: the run's chosen folder, open (nothing is done when it is not).
void RemoveMadeIndexFolders(const FileServices& services, const FolderHandle& folder,
                            const JournalContents& journal);

}  // namespace zentabi
