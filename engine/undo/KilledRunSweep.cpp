#include "undo/KilledRunSweep.h"

#include <cerrno>
#include <string>
#include <vector>

#include "journal/JournalWriter.h"
#include "run/Contained.h"
#include "undo/TemporaryCopyRemoval.h"
#include "undo/UndoClaim.h"

namespace zentabi {

namespace {

enum class Swept { kYes, kNo, kRunEnded };

Swept Sweep(const FileServices& services, const JournalStore& store, const std::string& path) {
  UndoClaim claim;
  if (!claim.ClaimJournal(store, path).Ok()) return Swept::kNo;
  JournalContents journal;
  Status error;
  if (ReadJournal(services, path, journal, error) != JournalProblem::kNone) return Swept::kNo;
  if (journal.runEnd != JournalEnd::kNone) return Swept::kRunEnded;
  // Its folder held by a run or an undo (or not claimed for a cause): that
  // one may be the run's undo.
  if (claim.ClaimFolder(services, journal.header).Errno() == EBUSY) return Swept::kNo;
  // A folder that would not open (a drive not mounted) may come back: its
  // copies wait for a later sweep, for a summary would end the looking.
  if (!claim.Folder().IsOpen() && !journal.temporaries.empty()) return Swept::kNo;
  RemoveTemporaryCopies(services, claim.Folder(), journal);
  JournalAppendWriter writer(services);
  Status status = writer.Reopen(claim.TakeJournal());
  if (status.Ok()) {
    status = writer.Summary(static_cast<int64_t>(journal.Remaining().size()), journal.RemainingKept(),
                            JournalEnd::kNone);
  }
  const Status finished = writer.Finish();
  return status.Ok() && finished.Ok() ? Swept::kYes : Swept::kNo;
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
    Swept done = Swept::kNo;
    Contained([&] { done = Sweep(services, store, path); }, Dropped);
    // A run that ended left nothing; the ones before it were looked at then.
    if (done == Swept::kRunEnded) break;
    if (done == Swept::kYes) ++swept;
  }
  return swept;
}

}  // namespace zentabi
