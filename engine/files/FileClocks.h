// The clocks the engine stamps things with. Any thread.
#pragma once

#include <ctime>

namespace zentabi {

// The wall-clock time runs, undos and trashed files are stamped with.
struct timespec WallClockNow();
// The coarser clock file systems stamp their changes with: a change made
// after this call is stamped no earlier than it returns.
struct timespec FileClockNow();

}  // namespace zentabi
