// What the scan saw will not go cleanly for a row, as the file list shows it
// before Start: a mark in the index folder cell, the engine's sentence
// (plan/PlanMarkWords.h) in the row's tooltip and accessible description, and
// its count line under the start confirmation. Each follows the move method
// chosen now, so the list follows a change of method without a rescan. The
// list keeps the flags in the row's data beside a failure (FailureReasons.h):
// rows without either keep nothing. A clash follows the user's choice for
// the row, and a row whose index folder the user typed says so.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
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
// The row data saying, or no longer, that the user typed the row's index folder.
uint32_t WithFolderChosen(uint32_t data, bool chosen);
bool FolderChosenOf(uint32_t data);

// One sentence, empty for an unmarked row.
QString PlanMarkText(PlanMark mark, zentabi::MoveMethod method,
                     zentabi::ClashChoice clash = zentabi::ClashChoice::kMethodDefault);
// A warning for a row that will fail, information for the rest; null when unmarked.
QIcon PlanMarkIcon(PlanMark mark, zentabi::MoveMethod method,
                   zentabi::ClashChoice clash = zentabi::ClashChoice::kMethodDefault);
// What a row whose folder the user typed says after its mark.
QString FolderChosenText();

// The clash column: its heading, what its cells say to screen readers, the
// words of each choice it offers, in order, and which choice an item is.
QString ClashColumnHeading();
QString ClashColumnDescription();
QStringList ClashChoiceItems();
zentabi::ClashChoice ClashChoiceOfItem(int item);
// The item a clash meets under method; the cell shows its words.
int ClashItemOf(zentabi::ClashChoice clash, zentabi::MoveMethod method);

// The lines under the start confirmation for the rows' data, e.g.
// "移動できないファイル：2 件、置き換えられるファイル：1 件", then the hidden
// files' own line; empty when nothing is marked. asksNo: a file would be
// replaced, a folder or a hidden file moved.
// clashOf: the user's choice for a row, each row's default without it.
// leftOut: whether the user left a row out (its mark then does not count),
// leftOutCount how many, said after the marks.
QString PlanCountLine(const std::vector<std::pair<int32_t, uint32_t>>& rowData, zentabi::MoveMethod method,
                      bool& asksNo, const std::function<zentabi::ClashChoice(int32_t row)>& clashOf = {},
                      const std::function<bool(int32_t row)>& leftOut = {}, int64_t leftOutCount = 0);
