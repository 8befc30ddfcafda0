// The program from a terminal, as a child process with no display: --run
// against the journaled floor (the scan and the process's start included on
// our side), --list against the scan floor plus writing the same bytes, and
// the peak resident memory of each.
#pragma once

#include "BenchSupport.h"

namespace zentabi::bench {

// target: the run's ratio judged from 100,000 files on.
void AddCommandLineFigures(Table& table, int size);
// --list --index=row on size Japanese names against --list of the same
// folder plus the mecab command over the same names; judged from 100,000.
void AddReadingCommandLineFigures(Table& table, int size);

}  // namespace zentabi::bench
