// The two ways a run moves a file. The plan's marks say what each will do
// before any run, so the type lives below the run. A journal records the
// method by these numbers, so they never change.
#pragma once

#include <cstdint>

namespace zentabi {

enum MoveMethod : int32_t {
  kMoveDirectly = 0,
  kCopyThenDelete = 1,
};

}  // namespace zentabi
