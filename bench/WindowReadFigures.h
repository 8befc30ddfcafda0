// The window's own looks at the disk beside the scan's: the folder picker
// opened at a folder of many files, and a drag over a folder on a slow file
// system. The 10 ms UI stall sampler watches each from the moment it begins
// until what it read is shown; the bound is the same 50 ms as the scan's.
// Needs a QApplication.
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

// The picker made and opened at a folder of size files (and a few folders),
// until its folders are shown.
void AddPickerFigures(Table& table, int size, int repeats);
// Drags of 1.5 s over a folder through the fault-injecting file system with
// delayMs added to every call: into the window, over its folder box and
// back, a motion every 16 ms, then the drop.
void AddDragFigures(Table& table, int delayMs);

}  // namespace zentabi::bench
