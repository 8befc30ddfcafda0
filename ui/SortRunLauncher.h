// Starts the sorting run the way the windows ask for it: its input taken from
// the process-wide state (SharedState.h) at the moment of the call (the folder
// text, the row count, the options, the log beside the start-up directory, the
// abort flag), its journal in the runs folder the environment gives, over the
// given plan and view, on the real file system in the active code page. The
// progress window's worker calls it; whatever else runs a run over the
// windows' plan shares it. Blocks until the run has ended; returns how many
// files failed, and whether another run or undo held the folder.
#pragma once

#include "WorkOutcome.h"

namespace zentabi {
class FileServices;
class PlanList;
class ProgressView;
}  // namespace zentabi

WorkOutcome RunSortFromGlobals(zentabi::PlanList& plan, zentabi::ProgressView& view);
// The same over the given services (a fault-injecting file system in tests).
WorkOutcome RunSortFromGlobals(zentabi::PlanList& plan, zentabi::ProgressView& view,
                               const zentabi::FileServices& services);
