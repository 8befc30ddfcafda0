// The options that shape a run. The windows keep them for the life of the
// process and never save them; a run takes a snapshot of them. The three
// numbered ones are tested by comparison with 1. The index style names the
// plan's index folders before the run; the run records it with its journal.
#pragma once

#include <cstdint>

#include "naming/IndexStyle.h"
#include "plan/MoveMethod.h"

namespace zentabi {

struct Options {
  int32_t nMoveMethod = kMoveDirectly;
  int32_t bSaveLog = 1;
  int32_t bViewLog = 1;
  IndexStyle indexStyle = kDefaultIndexStyle;

  bool CopyThenDelete() const { return nMoveMethod == 1; }
  bool SaveLog() const { return bSaveLog == 1; }
  // View log counts only when the log is saved.
  bool OpenLogAtEnd() const { return bSaveLog == 1 && bViewLog == 1; }
};

}  // namespace zentabi
