// Starts the undo of a journal the way the windows ask for it, on the
// progress window's worker. As it begins it reads the log options and the
// log's place beside the start-up directory from the process-wide state
// (SharedState.h), once; then it reads the journal whole there (the question
// was asked from its summary), shows its rows in the main window in one
// step, and undoes them with the abort flag and the journals' store from the
// environment, on the real file system in the active code page. A journal
// that proves unusable is refused in words and nothing moves. Blocks until
// the undo has ended; returns how many rows failed, and whether another run
// or undo held the folder or the journal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "WorkOutcome.h"

class CSorterDlg;

namespace zentabi {
class FileServices;
class ProgressView;
struct UndoCandidate;
}  // namespace zentabi

// counted, if any, runs on the UI thread with the number of rows once they are shown.
WorkOutcome RunUndoFromGlobals(const std::string& journalPath, CSorterDlg& main, zentabi::ProgressView& view,
                               const std::function<void(int32_t)>& counted = {});
// The same over the given services (a fault-injecting file system in tests).
WorkOutcome RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, CSorterDlg& main,
                               zentabi::ProgressView& view, const zentabi::FileServices& services);
WorkOutcome RunUndoFromGlobals(const std::string& journalPath, CSorterDlg& main, zentabi::ProgressView& view,
                               const zentabi::FileServices& services,
                               const std::function<void(int32_t)>& counted);
