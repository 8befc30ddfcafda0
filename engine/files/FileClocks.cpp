/*
 * Reads the realtime clock, which can step backwards when the system time is set.
 */
#include "files/FileClocks.h"

#include <time.h>

namespace zentabi {

struct timespec WallClockNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace zentabi
