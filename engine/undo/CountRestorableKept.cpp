/*
 * Tallies kept files by looking each one up on disk: first those of the journal's records, then
 * those of planned rows; the path form reads the journal first.
 */
#include "undo/CountRestorableKept.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "keep/TrashFolder.h"

namespace zentabi {

int64_t CountRestorableKept(const FileServices& services, const JournalContents& journal) {
  if (journal.RemainingKept() == 0) return 0;
  int64_t there = 0;
  const auto count = [&](const KeptFile& kept) {
    struct stat st {};
    // Links are not followed: a kept symbolic link is compared as itself, not as its target.
    if (services.System().FstatAt(AT_FDCWD, JoinPath(kept.folder, kept.name), st, AT_SYMLINK_NOFOLLOW) == 0 &&
        IsSameFile(st, kept.identity)) {
      ++there;
    }
  };
  for (const JournalRecord& record : journal.records) {
    if (!record.kept || journal.undone.contains(record.sequence) ||
        journal.stayed.contains(record.sequence)) {
      continue;
    }
    count(*record.kept);
  }
  // A direct move's rows that replaced a file, of those still left.
  for (const auto& [row, clash] : journal.plannedClashes) {
    // The size check comes first, so StateOf is asked only about rows that exist; a negative row
    // would cast to a huge number and fail it.
    if (clash.kept && static_cast<size_t>(row) < journal.planned.Size() &&
        journal.planned.StateOf(static_cast<size_t>(row)) == PlannedRows::State::kPlanned)
      count(*clash.kept);
  }
  return there;
}

int64_t CountRestorableKept(const FileServices& services, const std::string& path, int64_t ifUnreadable) {
  JournalContents journal;
  Status error;
  // A caller passing -1 can tell an unreadable journal from a count of 0.
  if (ReadJournal(services, path, journal, error) != JournalProblem::kNone) return ifUnreadable;
  return CountRestorableKept(services, journal);
}

}  // namespace zentabi
