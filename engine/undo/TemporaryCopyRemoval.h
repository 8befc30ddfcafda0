// Runs before an undo removes the index folders its run made: removes the
// temporary copies the run's journal names that are still there (left by a
// copy killed before it finished). It removes only names of the temporary
// copies' pattern, only files and links, only in the index folder the
// journal names (by device and inode), and, once the copy's record was
// written, only the copy itself. When a kill came in the middle of a swap
// commit, the temporary name may hold what was swapped out of the row's name
// instead of the copy: an extra link to a file that another name still keeps
// is removed, and anything else (a folder, a file saved meanwhile) gets its
// name back. Worker thread.
#pragma once

#include "files/FileServices.h"
#include "journal/RunJournal.h"

namespace zentabi {

// folder: the run's chosen folder, open (nothing is done when it is not).
void RemoveTemporaryCopies(const FileServices& services, const FolderHandle& folder,
                           const JournalContents& journal);

}  // namespace zentabi
