// The clocks the engine stamps things with. Any thread.
#pragma once

#include <ctime>

namespace zentabi {

// The wall-clock time runs, undos and trashed files are stamped with.
struct timespec WallClockNow();
}  // namespace zentabi
