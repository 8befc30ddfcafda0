// The whole program's figures, headless on the offscreen platform: the main
// window's scan and list fill against the scan floor, a run from Start to
// the progress window's end against the run floor, the window's liveness
// during that run, and how soon Cancel takes effect. Needs a QApplication.
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

void AddProgramScanFigures(Table& table, int size);
void AddProgramRunFigures(Table& table, int size);
void AddAbortFigures(Table& table, int size);

}  // namespace zentabi::bench
