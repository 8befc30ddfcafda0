// The options that shape a run, as the engine takes them: the front end turns
// its own settings into these once, as a run starts, and the run keeps its
// copy to the end. The index style names the plan's index folders before the
// run; the run records it with its journal.
#pragma once

#include "naming/IndexStyle.h"
#include "plan/MoveMethod.h"

namespace zentabi {

struct Options {
  MoveMethod moveMethod = kMoveDirectly;
  // A fresh log with the folder as its header, and a line for each success;
  // failures are logged either way.
  bool saveLog = true;
  // Open the log when the run ends.
  bool viewLog = true;
  IndexStyle indexStyle = kDefaultIndexStyle;

  // Viewing the log counts only when the log is saved.
  bool OpenLogAtEnd() const { return saveLog && viewLog; }
};

}  // namespace zentabi
