#include "run/MoveStep.h"

namespace zentabi {

void StartRunJournal(const RunParts& parts, const struct timespec& started, bool planAhead) {
  const Options& options = parts.input.options;
  parts.recorder.Start(parts.input.journalFolder, parts.folder, options.moveMethod, options.indexStyle,
                       parts.input.fileCount, started, planAhead);
}

}  // namespace zentabi
