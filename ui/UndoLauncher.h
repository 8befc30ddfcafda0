// Starts the undo of a journal the way the windows ask for it, on the
// progress window's worker: reads the journal whole there (the question was
// asked from its summary), shows its rows in the main window in one step,
// then undoes them with the log options and the log beside the start-up
// directory, both read from the process-wide state (SharedState.h) once, as
// the call begins, the abort flag and
// the journals' store from the environment, on the real file system in the
// active code page. A journal that proves unusable is refused in words and
// nothing moves. Blocks until the undo has ended; returns how many rows
// failed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CSorterDlg;

namespace zentabi {
class FileServices;
class ProgressView;
struct UndoCandidate;
}  // namespace zentabi

// counted, if any, runs on the UI thread with the number of rows once they are shown.
int32_t RunUndoFromGlobals(const std::string& journalPath, CSorterDlg& main, zentabi::ProgressView& view,
                           const std::function<void(int32_t)>& counted = {});
// The same over the given services (a fault-injecting file system in tests).
int32_t RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, CSorterDlg& main,
                           zentabi::ProgressView& view, const zentabi::FileServices& services);
int32_t RunUndoFromGlobals(const std::string& journalPath, CSorterDlg& main, zentabi::ProgressView& view,
                           const zentabi::FileServices& services,
                           const std::function<void(int32_t)>& counted);
