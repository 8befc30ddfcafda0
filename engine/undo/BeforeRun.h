// What a sorting run needs done before it starts, the same from the window
// and the terminal: the runs folder for its journal (the environment's
// unless given), and the leftovers of killed runs swept from it first
// (KilledRunSweep.h), since their temporary copies may take the disk space
// this run needs. Worker thread, just before RunSort.
#pragma once

#include "files/FileServices.h"
#include "run/SortRun.h"

namespace zentabi {

// Sets input.journalFolder when it is not set; returns how many journals
// were swept.
int PrepareRun(const FileServices& services, SortRunInput& input);

}  // namespace zentabi
