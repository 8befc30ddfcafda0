// The scan --list and --run share: the folder checked to be one, then
// scanned as the window scans it, leaving out the run log beside the
// working directory and the program's own folders.
#pragma once

#include <cstdint>

#include "Commands.h"
#include "PlanRows.h"
#include "plan/PlanMarkWords.h"

namespace zentabi::cli {

struct ScannedPlan {
  PlanRows rows;
  int32_t count = 0;  // the rows to run; with a plan file, those changed since follow them
  int32_t ownLeftOut = 0;
  // With a plan file: the scan's rows it leaves out, and its rows whose file
  // changed since it was written.
  int32_t leftOutByPlan = 0;
  int32_t changed = 0;
};

// kExitDone when scanned; else the exit status, the reason said.
int ScanPlan(const CommandRequest& request, Console& console, const FileServices& services,
             ScannedPlan& plan);

// How a marked row ends under a method and the clash choice every row
// takes; keepsBoth: it goes in beside the file its name is taken by.
PlanOutcome OutcomeUnder(PlanFlags flags, MoveMethod method, ClashChoice clash, bool& keepsBoth);

struct PlanCounts {
  PlanOutcomeCounts outcomes;
  int64_t keepsBoth = 0;
};

// How the marked rows end under the request's method and clash choice.
PlanCounts CountOutcomes(const ScannedPlan& plan, MoveMethod method);
// The plan's count, its marks' summary and the folders left out, as lines.
std::string PlanSummary(const ScannedPlan& plan, const PlanCounts& counts);

}  // namespace zentabi::cli
