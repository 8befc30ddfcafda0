// What the scan saw will not go cleanly for a row, in the words a user reads
// before Start: a mark in the index folder cell, a sentence in the row's
// tooltip and accessible description, and a count line under the start
// confirmation. Each says what happens under the move method chosen now, so
// the list follows a change of method without a rescan. The list keeps the
// flags in the row's data beside a failure (FailureReasons.h): rows without
// either keep nothing.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "plan/PlanList.h"

// How a flagged row will end under a method.
enum class PlanOutcome : uint8_t { kNone, kFails, kReplaces, kMovesFolder };

// The scan's PlanFlag bits, and whether the entry itself is a link (then a
// copy moves the link rather than refusing a folder).
struct PlanMark {
  uint8_t flags = 0;
  bool entryIsLink = false;
};

// The row data with the mark put in, or taken out (flags 0); a failure in it stays.
uint32_t WithPlanMark(uint32_t data, PlanMark mark);
PlanMark PlanMarkOf(uint32_t data);
// The failure alone (PackFailure's number), 0 when the row did not fail.
uint32_t FailureOf(uint32_t data);

PlanOutcome OutcomeOf(PlanMark mark, int32_t method);
// One sentence, empty for an unmarked row.
QString PlanMarkText(PlanMark mark, int32_t method);
// A warning for a row that will fail, information for the rest; null when unmarked.
QIcon PlanMarkIcon(PlanMark mark, int32_t method);

// The line under the start confirmation for the rows' data, e.g.
// "移動できないファイル：2 件、置き換えられるファイル：1 件"; empty when nothing
// is marked. asksNo: a file would be replaced or a folder moved.
QString PlanCountLine(const std::vector<std::pair<int32_t, uint32_t>>& rowData, int32_t method, bool& asksNo);
