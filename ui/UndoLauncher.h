// Starts the undo of a journal the way the windows ask for it: the journal as
// read when the user was asked, the log options and the log beside the
// start-up directory from the process-wide state (SharedState.h), the abort
// flag, the journals' store from the environment, over the given plan and
// view, on the real file system in the active code page. The progress
// window's worker calls it. Blocks until the undo has ended; returns how many
// rows failed.
#pragma once

#include <cstdint>

namespace zentabi {
class FileServices;
class PlanList;
class ProgressView;
struct UndoCandidate;
}  // namespace zentabi

int32_t RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, zentabi::PlanList& plan,
                           zentabi::ProgressView& view);
// The same over the given services (a fault-injecting file system in tests).
int32_t RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, zentabi::PlanList& plan,
                           zentabi::ProgressView& view, const zentabi::FileServices& services);
