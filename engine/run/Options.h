// The three options that shape a run. The windows keep them for the life of
// the process and never save them; a run takes a snapshot of them. Every
// option is tested by comparison with 1.
#pragma once

#include <cstdint>

#include "plan/MoveMethod.h"

namespace zentabi {

struct Options {
  int32_t nMoveMethod = kMoveDirectly;
  int32_t bSaveLog = 1;
  int32_t bViewLog = 1;

  bool CopyThenDelete() const { return nMoveMethod == 1; }
  bool SaveLog() const { return bSaveLog == 1; }
  // View log counts only when the log is saved.
  bool OpenLogAtEnd() const { return bSaveLog == 1 && bViewLog == 1; }
};

}  // namespace zentabi
