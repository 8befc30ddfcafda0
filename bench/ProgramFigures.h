// The whole program's figures, headless on the offscreen platform: the main
// window's scan and list fill against the scan floor, a run from Start to
// the progress window's end against the run floor, the window's liveness
// during the scan and the run, on a slow file system too, and how soon
// Cancel takes effect. Needs a QApplication.
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

// The ratio targets apply from 100,000 files on; repeats as the folder size allows.
void AddProgramScanFigures(Table& table, int size, int repeats, double target);
void AddProgramRunFigures(Table& table, int size, int repeats, double target);
// The same sampling with the window doing nothing: what the machine alone
// makes of a 10 ms timer, beside the stalls.
void AddIdleStallFigures(Table& table);
// The scan through the fault-injecting file system with 1 ms added to every
// call: the window's liveness throughout, and how soon a new folder text
// stops the scan under way.
void AddSlowFileSystemFigures(Table& table, int entries);
void AddAbortFigures(Table& table, int size);

}  // namespace zentabi::bench
