// What a journal read back says is left to undo. Any thread.
#include <algorithm>

#include "journal/RunJournal.h"

namespace zentabi {

// Works out from a journal's contents which rows are left to undo, how many there are, how many of
// them have a kept file, and what a single row's record says. An abandoned journal has nothing
// left. If it holds a plan, the plan alone decides and a row's number is its sequence; otherwise a
// record is left while its sequence is in neither undone nor stayed. The list and both counts
// repeat these tests, so a change to one must be made in the others.
std::vector<int64_t> JournalContents::Remaining() const {
  std::vector<int64_t> remaining;
  if (abandoned != 0) return remaining;
  if (!planned.Empty()) {
    // A negative reached sets no limit, so the whole plan counts. With 5 rows planned and reached
    // at 3, only rows 2, 1 and 0 are looked at, in that order.
    const size_t came = reached < 0 ? planned.Size() : std::min(planned.Size(), static_cast<size_t>(reached));
    for (size_t row = came; row-- > 0;) {
      if (planned.StateOf(row) == PlannedRows::State::kPlanned)
        remaining.push_back(static_cast<int64_t>(row));
    }
    return remaining;
  }
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (!undone.contains(record->sequence) && !stayed.contains(record->sequence))
      remaining.push_back(record->sequence);
  }
  for (auto record = tallied.rbegin(); record != tallied.rend(); ++record) {
    if (!undone.contains(record->sequence) && !stayed.contains(record->sequence))
      remaining.push_back(record->sequence);
  }
  return remaining;
}

// Equals Remaining().size(), without building the list.
int64_t JournalContents::RemainingCount() const {
  if (abandoned != 0) return 0;
  int64_t count = 0;
  if (!planned.Empty()) {
    const size_t came = reached < 0 ? planned.Size() : std::min(planned.Size(), static_cast<size_t>(reached));
    for (size_t row = 0; row < came; ++row) {
      if (planned.StateOf(row) == PlannedRows::State::kPlanned) ++count;
    }
    return count;
  }
  const auto left = [&](int64_t sequence) {
    return !undone.contains(sequence) && !stayed.contains(sequence);
  };
  for (const JournalRecord& record : records) count += left(record.sequence) ? 1 : 0;
  for (const TalliedRecord& record : tallied) count += left(record.sequence) ? 1 : 0;
  return count;
}

JournalRecord JournalContents::RecordAt(int64_t sequence) const {
  if (!planned.Empty()) {
    JournalRecord record;
    if (sequence < 0 || static_cast<uint64_t>(sequence) >= planned.Size()) return record;
    const auto row = static_cast<size_t>(sequence);
    record.sequence = sequence;
    record.name = planned.Name(row);
    record.indexFolder = planned.IndexFolder(row);
    record.placed = planned.Identity(row);
    // A plan holds one identity per row, which serves as both source and placed.
    record.source = record.placed;
    if (const auto clash = plannedClashes.find(sequence); clash != plannedClashes.end()) {
      record.placedAs = clash->second.placedAs;
      record.kept = clash->second.kept;
    }
    return record;
  }
  // Written in the order of their sequences; cancelled ones left out.
  const auto found =
      std::lower_bound(records.begin(), records.end(), sequence,
                       [](const JournalRecord& record, int64_t s) { return record.sequence < s; });
  // lower_bound stops at the next higher sequence when the one asked for is absent: among 1, 2 and
  // 4, asking for 3 finds 4, so an empty record is returned.
  if (found == records.end() || found->sequence != sequence) return JournalRecord{};
  return *found;
}

int64_t JournalContents::RemainingKept() const {
  if (abandoned != 0) return 0;
  int64_t kept = 0;
  if (!planned.Empty()) {
    const size_t came = reached < 0 ? planned.Size() : std::min(planned.Size(), static_cast<size_t>(reached));
    for (const auto& [row, clash] : plannedClashes) {
      // The bound is tested before StateOf, so a clash on a row outside the plan is never looked
      // up there.
      if (clash.kept && static_cast<size_t>(row) < came &&
          planned.StateOf(static_cast<size_t>(row)) == PlannedRows::State::kPlanned)
        ++kept;
    }
    return kept;
  }
  for (const JournalRecord& record : records) {
    if (record.kept && !undone.contains(record.sequence) && !stayed.contains(record.sequence)) ++kept;
  }
  for (const TalliedRecord& record : tallied) {
    if (record.kept && !undone.contains(record.sequence) && !stayed.contains(record.sequence)) ++kept;
  }
  return kept;
}

bool JournalContents::Undoable() const {
  return !Remaining().empty();
}

}  // namespace zentabi
