// What the scan saw will not go cleanly for a row, in the words a user reads
// before Start: the row's sentence, and the count line under the start
// confirmation. Each says what happens under the move method given
// (kMoveDirectly or kCopyThenDelete, plan/MoveMethod.h), so a change of
// method needs no rescan. UTF-8; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace zentabi {

// How a flagged row will end under a method.
enum class PlanOutcome : uint8_t { kNone, kFails, kReplaces, kMovesFolder };

// The scan's PlanFlag bits (plan/PlanList.h), and whether the entry itself is
// a link (then a copy moves the link rather than refusing a folder).
struct PlanMark {
  uint8_t flags = 0;
  bool entryIsLink = false;
};

PlanOutcome OutcomeOf(PlanMark mark, int32_t method);
// One sentence, empty for an unmarked row.
std::string PlanMarkSentence(PlanMark mark, int32_t method);

struct PlanOutcomeCounts {
  int64_t fails = 0;
  int64_t replaces = 0;
  int64_t folders = 0;

  void Add(PlanOutcome outcome);
};

// E.g. "移動できないファイル：2 件、置き換えられるファイル：1 件"; empty when
// every count is 0.
std::string PlanCountWords(const PlanOutcomeCounts& counts);
// A file would be replaced or a folder moved: the confirmation's default is No.
bool AsksNo(const PlanOutcomeCounts& counts);

}  // namespace zentabi
