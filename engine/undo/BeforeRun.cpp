/*
 * Settles the journal folder before sweeping, so that the sweep looks through the same folder the
 * run is given.
 */
#include "undo/BeforeRun.h"

#include "journal/JournalStore.h"
#include "undo/KilledRunSweep.h"

namespace zentabi {

int PrepareRun(const FileServices& services, SortRunInput& input) {
  if (!input.journalFolder) input.journalFolder = JournalFolderFromEnvironment();
  return SweepKilledRuns(services, JournalStore(services, *input.journalFolder));
}

}  // namespace zentabi
