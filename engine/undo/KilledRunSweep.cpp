#include "undo/KilledRunSweep.h"

#include <cerrno>
#include <string>
#include <vector>

#include "journal/JournalWriter.h"
#include "run/RunWithoutThrow.h"
#include "undo/TemporaryCopyRemoval.h"
#include "undo/UndoClaim.h"

namespace zentabi {

namespace {

enum class SweepOutcome { kYes, kNo, kRunEnded };

SweepOutcome Sweep(const FileServices& services, const JournalStore& store, const std::string& path) {
  UndoClaim claim;
  if (!claim.ClaimJournal(store, path).Ok()) return SweepOutcome::kNo;
  JournalContents journal;
  Status error;
  if (ReadJournal(services, path, journal, error) != JournalProblem::kNone) return SweepOutcome::kNo;
  if (journal.runEnd != JournalEnd::kNone) return SweepOutcome::kRunEnded;
  // Its folder held by a run or an undo (or not claimed for a cause): that
  // one may be the run's undo.
  if (claim.ClaimFolder(services, journal.header).Errno() == EBUSY) return SweepOutcome::kNo;
  // A folder that would not open (a drive not mounted) may come back: its
  // copies wait for a later sweep, for a summary would end the looking.
  if (!claim.Folder().IsOpen() && !journal.temporaries.empty()) return SweepOutcome::kNo;
  RemoveTemporaryCopies(services, claim.Folder(), journal);
  JournalAppendWriter writer(services);
  Status status = writer.Reopen(claim.TakeJournal());
  if (status.Ok()) {
    status = writer.Summary(static_cast<int64_t>(journal.Remaining().size()), journal.RemainingKept(),
                            JournalEnd::kNone);
  }
  const Status finished = writer.Finish();
  return status.Ok() && finished.Ok() ? SweepOutcome::kYes : SweepOutcome::kNo;
}

}  // namespace

int SweepKilledRuns(const FileServices& services, const JournalStore& store) {
  std::vector<std::string> paths;
  if (!store.List(paths).Ok()) return 0;
  int swept = 0;
  for (const std::string& path : paths) {
    if (JournalEndsWithSummary(services, path)) break;
    // One in use is a run going on, or its undo; it ends in a summary later.
    if (store.InUse(path)) continue;
    SweepOutcome done = SweepOutcome::kNo;
    RunWithoutThrow([&] { done = Sweep(services, store, path); }, IgnoreError);
    // A run that ended left nothing; the ones before it were looked at then.
    if (done == SweepOutcome::kRunEnded) break;
    if (done == SweepOutcome::kYes) ++swept;
  }
  return swept;
}

}  // namespace zentabi
