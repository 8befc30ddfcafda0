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
  int32_t count = 0;
  int32_t ownLeftOut = 0;
};

// kExitDone when scanned; else the exit status, the reason said.
int ScanPlan(const CommandRequest& request, Console& console, const FileServices& services,
             ScannedPlan& plan);

// How the marked rows end under the request's method.
PlanOutcomeCounts CountOutcomes(const ScannedPlan& plan, MoveMethod method);
// The plan's count, its marks' summary and the folders left out, as lines.
std::string PlanSummary(const ScannedPlan& plan, const PlanOutcomeCounts& counts);

}  // namespace zentabi::cli
