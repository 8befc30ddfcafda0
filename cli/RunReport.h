// What the command line prints when a run or an undo has ended: each failed
// row with its name and the reason in the window's words, then one summary
// line.
#pragma once

#include <cstdint>
#include <string>

#include "Console.h"
#include "PlanRows.h"
#include "run/SortRun.h"
#include "undo/UndoRun.h"

namespace zentabi::cli {

// Prints each failed row, the summary, and that a signal stopped the work
// (signal, or 0); returns the exit status. everyRowDone: no row failed or
// was left undone.
int PrintEndReport(Console& console, const PlanRows& rows, const std::string& summary, int signal,
                   bool everyRowDone);

// "移動したファイル：N 件、失敗したファイル：M 件" and, as they apply, the rows
// an abort left, and the replaced files with where they went (UTF-8).
std::string RunSummary(const SortRunOutcome& outcome, int32_t rowCount, const CodePage& codePage);
std::string UndoSummary(const UndoOutcome& outcome, int32_t rowCount);

}  // namespace zentabi::cli
