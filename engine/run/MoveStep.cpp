/*
 * Hands the recorder the run's options, folder and row count to start the journal; without a
 * journal folder, journaled choices count as none.
 */
#include "run/MoveStep.h"

namespace zentabi {

void StartRunJournal(const RunParts& parts, const struct timespec& started, bool planAhead) {
  const Options& options = parts.input.options;
  parts.recorder.Start(parts.input.journalFolder, parts.folder, options.moveMethod, options.indexStyle,
                       parts.going.Count(), started, planAhead,
                       parts.input.journalFolder.has_value() && parts.going.AnyChoiceJournaled());
}

}  // namespace zentabi
