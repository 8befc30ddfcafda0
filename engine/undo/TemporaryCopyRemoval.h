// Before an undo removes the index folders its run made: the temporary
// copies the run's journal names and that are still there (a copy killed
// before it was done with its file) go. Only names of the temporary copies'
// pattern, only files and links, only in the index folder the journal
// names (device and inode), and once the copy's record was written only the
// copy itself. What a commit killed half-way left under a temporary name in
// the copy's stead (what it swapped out of the row's name) is settled: an
// extra link of a file another name keeps goes, anything else (a folder, a
// file saved meanwhile) takes its name back. Worker thread.
#pragma once

#include "files/FileServices.h"
#include "journal/RunJournal.h"

namespace zentabi {

// folder: the run's chosen folder, open (nothing is done when it is not).
void RemoveTemporaryCopies(const FileServices& services, const FolderHandle& folder,
                           const JournalContents& journal);

}  // namespace zentabi
