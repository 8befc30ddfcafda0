#include "run/MoveStep.h"

namespace zentabi {

namespace {

// Whether a row's clash asks of the journal what no row at its default does:
// a name of its own (keeping both), or a replaced file a direct move keeps.
bool AnyChoiceJournaled(const RunParts& parts) {
  const bool copyThenDelete = parts.input.options.moveMethod == kCopyThenDelete;
  for (int32_t row = 0; row < parts.input.fileCount; ++row) {
    if (parts.going.LeftOut(row)) continue;
    if (NeedsJournaling(ResolvedClash(parts.list.ReadChoice(row).clash, copyThenDelete), copyThenDelete))
      return true;
  }
  return false;
}

}  // namespace

void StartRunJournal(const RunParts& parts, const struct timespec& started, bool planAhead) {
  const Options& options = parts.input.options;
  parts.recorder.Start(parts.input.journalFolder, parts.folder, options.moveMethod, options.indexStyle,
                       parts.going.Count(), started, planAhead,
                       parts.input.journalFolder.has_value() && AnyChoiceJournaled(parts));
}

}  // namespace zentabi
