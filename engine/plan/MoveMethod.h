// The two ways a run moves a file, as the settings window keeps them: the
// plan's marks read them before any run, so they live below the run.
#pragma once

#include <cstdint>

namespace zentabi {

constexpr int32_t kMoveDirectly = 0;
constexpr int32_t kCopyThenDelete = 1;

}  // namespace zentabi
