// What a killed copy run leaves that nothing else removes before its undo:
// full-size temporary copies, hidden in its index folders. Before a run
// starts, the journals of runs that never ended and that no run or undo
// holds now (a kill lets go of the claim) give up their temporary copies,
// removed as undo removes them, and get a summary line, so that none is read
// whole for this again; one whose folder would not open gets none, and is
// looked at again by the next sweep. Newest first, down to the first journal that ends in
// a summary or that a run ended: the runs before it were swept or ended.
// Worker thread.
#pragma once

#include "files/FileServices.h"
#include "journal/JournalStore.h"

namespace zentabi {

// How many journals were swept.
int SweepKilledRuns(const FileServices& services, const JournalStore& store);

}  // namespace zentabi
