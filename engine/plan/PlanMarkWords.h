// What the scan saw will not go cleanly for a row, in the words a user reads
// before Start: the row's sentence, and the count line under the start
// confirmation. Each says what happens under the move method given, so a
// change of method needs no rescan. UTF-8; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "plan/MoveMethod.h"
#include "plan/PlanList.h"

namespace zentabi {

// How a flagged row will end under a method.
enum class PlanOutcome : uint8_t { kNone, kFails, kReplaces, kMovesFolder };

// The scan's PlanFlag bits (plan/PlanList.h), and whether the entry itself is
// a link (then a copy moves the link rather than refusing a folder).
struct PlanMark {
  PlanFlags flags = 0;
  bool entryIsLink = false;
};

PlanOutcome OutcomeOf(PlanMark mark, MoveMethod method);
// One sentence, empty for an unmarked row.
std::string PlanMarkSentence(PlanMark mark, MoveMethod method);

struct PlanOutcomeCounts {
  int64_t fails = 0;
  int64_t replaces = 0;
  int64_t folders = 0;
  int64_t hidden = 0;  // rows named with a leading "." that will go

  void Add(PlanOutcome outcome);
  // The row's outcome under method, and whether it is a hidden file that goes.
  void Add(PlanMark mark, MoveMethod method);
};

// E.g. "移動できないファイル：2 件、置き換えられるファイル：1 件"; empty when
// every count is 0.
std::string PlanCountWords(const PlanOutcomeCounts& counts);
// "隠しファイル 3 件も移動されます。", a line of its own under the count line;
// empty when there is none.
std::string HiddenFilesLine(const PlanOutcomeCounts& counts);
// A file would be replaced, a folder or a hidden file moved: the
// confirmation's default is No.
bool AsksNo(const PlanOutcomeCounts& counts);

// Why an index folder another user made takes no file, for the mark before
// Start and the failed row alike.
extern const char kIndexFolderNotOwnWords[];

}  // namespace zentabi
