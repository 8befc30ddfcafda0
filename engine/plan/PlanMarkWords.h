// What the scan saw will not go cleanly for a row, in the words a user reads
// before Start: the row's sentence, and the count line under the start
// confirmation. Each says what happens under the move method given
// (kMoveDirectly or kCopyThenDelete, plan/MoveMethod.h), so a change of
// method needs no rescan. A row whose name is taken in its index folder
// ends as the user's choice for it says (plan/RowChoice.h); at the method's
// default, every word is as without choices. UTF-8; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "plan/MoveMethod.h"
#include "plan/PlanList.h"
#include "plan/RowChoice.h"

namespace zentabi {

// How a flagged row will end under a method. The last two come only of a
// choice: the file goes in under the next free number, or stays where it is
// (copy then delete told to leave it).
enum class PlanOutcome : uint8_t { kNone, kFails, kReplaces, kMovesFolder, kKeepsBoth, kStays };

// The scan's PlanFlag bits (plan/PlanList.h), and whether the entry itself is
// a link (then a copy moves the link rather than refusing a folder).
struct PlanMark {
  PlanFlags flags = 0;
  bool entryIsLink = false;
};

PlanOutcome OutcomeOf(PlanMark mark, MoveMethod method, ClashChoice clash = ClashChoice::kMethodDefault);
// One sentence, empty for an unmarked row.
std::string PlanMarkSentence(PlanMark mark, MoveMethod method,
                             ClashChoice clash = ClashChoice::kMethodDefault);
// Whether the row's name is taken in its index folder by a file or a link:
// what a clash choice is about.
constexpr bool IsClash(PlanMark mark) {
  return (mark.flags & kPlanDestinationTaken) != 0;
}

struct PlanOutcomeCounts {
  int64_t fails = 0;
  int64_t replaces = 0;
  int64_t folders = 0;
  int64_t hidden = 0;    // rows named with a leading "." that will go
  int64_t keptBoth = 0;  // clashes that go in under a number
  int64_t stays = 0;     // clashes left where they are under copy then delete
  int64_t leftOut = 0;   // rows the user left out: counted apart, never by their marks

  void Add(PlanOutcome outcome);
  // The row's outcome under method, and whether it is a hidden file that goes.
  void Add(PlanMark mark, MoveMethod method, ClashChoice clash = ClashChoice::kMethodDefault);
};

// E.g. "移動できないファイル：2 件、置き換えられるファイル：1 件"; empty when
// every count is 0. Clashes chosen to keep both or to stay are counted after
// those, each in words of its own, then the rows left out
// ("除外するファイル：3 件").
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
