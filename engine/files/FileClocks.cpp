#include "files/FileClocks.h"

#include <time.h>

namespace zentabi {

struct timespec FileClockNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

struct timespec WallClockNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace zentabi
