// What a sorting run needs done before it starts, the same from the window
// and the terminal: its journal's runs folder, the environment's unless
// given, and what killed runs left there swept first (KilledRunSweep.h),
// for their temporary copies may take the room this run needs. Worker
// thread, just before RunSort.
#pragma once

#include "files/FileServices.h"
#include "run/SortRun.h"

namespace zentabi {

// Sets input.journalFolder when it is not set; returns how many journals
// were swept.
int PrepareRun(const FileServices& services, SortRunInput& input);

}  // namespace zentabi
