// What the command line says when a run or an undo has ended: each failed
// row, its name and why in the window's words, then one summary line.
#pragma once

#include <cstdint>
#include <string>

#include "Console.h"
#include "PlanRows.h"
#include "run/SortRun.h"
#include "undo/UndoRun.h"

namespace zentabi::cli {

void SayFailedRows(Console& console, const PlanRows& rows);

// "移動したファイル：N 件、失敗したファイル：M 件" and, as they apply, the rows
// an abort left, and the replaced files with where they went (UTF-8).
std::string RunSummary(const SortRunOutcome& outcome, int32_t rowCount, const CodePage& codePage);
std::string UndoSummary(const UndoOutcome& outcome, int32_t rowCount);

}  // namespace zentabi::cli
