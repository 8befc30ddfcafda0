// --plan FILE: the plan --list -z wrote (name, index folder, mark, and in a
// reading style the reading, each field ending in NUL), kept or edited by
// the user or a script, then run or listed as given. A row missing from the
// file is left out; an index folder changed there is the user's, checked as
// a typed one is. Wrong rows (no file name, twice, not in the folder, an
// index folder that cannot be one) refuse the whole plan in words before
// anything moves. A row whose file changed since the plan file was written
// is not moved: it fails with its reason. One thread.
#pragma once

#include <string>

#include "Commands.h"
#include "PlanScan.h"

namespace zentabi::cli {

// Makes plan's rows those of the request's plan file, in the scan's order,
// the rows that changed since after them (plan.changed of them, failed and
// never run). kExitDone, or kExitRefused with the reasons said.
int TakePlanFile(const CommandRequest& request, Console& console, const FileServices& services,
                 ScannedPlan& plan);

}  // namespace zentabi::cli
