// What the scan saw will not go cleanly for a row, as the file list shows it
// before Start: a mark in the index folder cell, the engine's sentence
// (plan/PlanMarkWords.h) in the row's tooltip and accessible description, and
// its count line under the start confirmation. Each follows the move method
// chosen now, so the list follows a change of method without a rescan. The
// list keeps the flags in the row's data beside a failure (FailureReasons.h):
// rows without either keep nothing.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "plan/PlanList.h"
#include "plan/PlanMarkWords.h"

using zentabi::OutcomeOf;
using zentabi::PlanMark;
using zentabi::PlanOutcome;

// The row data with the mark put in, or taken out (flags 0); a failure in it stays.
uint32_t WithPlanMark(uint32_t data, PlanMark mark);
PlanMark PlanMarkOf(uint32_t data);
// The failure alone (PackFailure's number), 0 when the row did not fail.
uint32_t FailureOf(uint32_t data);

// One sentence, empty for an unmarked row.
QString PlanMarkText(PlanMark mark, zentabi::MoveMethod method);
// A warning for a row that will fail, information for the rest; null when unmarked.
QIcon PlanMarkIcon(PlanMark mark, zentabi::MoveMethod method);

// The lines under the start confirmation for the rows' data, e.g.
// "移動できないファイル：2 件、置き換えられるファイル：1 件", then the hidden
// files' own line; empty when nothing is marked. asksNo: a file would be
// replaced, a folder or a hidden file moved.
QString PlanCountLine(const std::vector<std::pair<int32_t, uint32_t>>& rowData, zentabi::MoveMethod method,
                      bool& asksNo);
