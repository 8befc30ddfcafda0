// What a run or an undo started from the windows came to: the launchers
// (SortRunLauncher.h, UndoLauncher.h) return it, the progress window keeps it
// for the main window, which reads it once that window has ended.
#pragma once

#include <cstdint>

struct WorkOutcome {
  int32_t failures = 0;  // rows that failed
  // Its folder or journal was held by another run or undo, and nothing was
  // done: the plan on the screen still stands.
  bool refused = false;
};
