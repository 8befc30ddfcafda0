// Removes what a killed copy run leaves behind that nothing else removes
// before its undo: full-size temporary copies, hidden in its index folders.
// Before a run starts, each journal of a run that never ended and that no
// run or undo holds now (a kill releases the claim) has its temporary copies
// removed, as undo removes them, and gets a summary line, so that it is
// never read whole for this again. A journal whose folder would not open
// gets no summary line and is tried again by the next sweep. Newest first,
// down to the first journal that ends in a summary or whose run ended: the
// runs before it were swept or ended. Worker thread.
#pragma once

#include "files/FileServices.h"
#include "journal/JournalStore.h"

namespace zentabi {

// How many journals were swept.
int SweepKilledRuns(const FileServices& services, const JournalStore& store);

}  // namespace zentabi
