// How one move method carries a run's rows out. SortRunner walks the rows and
// asks its step at each point where the two methods differ: before the
// rows (how the journal begins), per row (what may go, how it goes, how a
// failed row is told), at a batch's end (rows whose work waits) and at the
// run's end (what the journal's last line and the outcome say). The direct
// move is DirectMoveStep, copy then delete CopyThenDeleteStep. One per run,
// on the worker thread.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

#include "files/FileServices.h"
#include "plan/PlanList.h"
#include "run/IndexFolders.h"
#include "run/RowLog.h"
#include "run/RowTeller.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"
#include "run/SortRun.h"

namespace zentabi {

// The parts of a run both methods work with. SortRunner owns them all and
// outlives its step.
struct RunParts {
  const SortRunInput& input;
  PlanList& list;
  const FileServices& services;
  const FolderHandle& folder;  // the chosen folder, open before the first row
  RowLog& log;
  RowTeller& teller;
  RunRecorder& recorder;
  IndexFolders& indexFolders;
};

// Writes the journal's header (the recorder throws on a failed write).
// planAhead: the direct move's journal, whose plan follows the header
// before any file moves; copy then delete writes each row as it goes.
void StartRunJournal(const RunParts& parts, const struct timespec& started, bool planAhead);

class MoveStep {
 public:
  virtual ~MoveStep() = default;

  // Before the rows: begins the journal (when the run keeps one) as this
  // method writes it. false: it could not be begun, and no file may move.
  virtual bool BeginJournal(const struct timespec& started) = 0;

  // Per row. Whether no further row may start.
  virtual bool Stopped() const = 0;
  // What this method cannot do with the row's file as it lies now (st, its
  // lstat); looked at before its index folder is made.
  virtual Status MayGo(const struct stat& st) const = 0;
  // Where a row fails when this method itself fails it.
  virtual FailedStep OwnFailure() const = 0;
  // Takes the row's file into the held index folder, then tells the row its
  // outcome (counted, its Result cell, the bar and its log line, through
  // RowTeller), or leaves it waiting to be told at the batch's end.
  virtual void Carry(const RunRow& row) = 0;
  // Tells a row that failed at step. untouched: surely before its file was
  // touched; else undo may have to look for it.
  virtual void Fail(const RunRow& row, Status status, FailedStep step, bool untouched) = 0;

  // A batch's end: the rows waiting for their work to be finished are
  // finished and told, before a later row is told or the index folder they
  // are in is let go. Never throws.
  virtual void FinishWaiting() = 0;

  // The run's end: the row count for the journal's last line (rowsReached:
  // the rows begun), or -1 for none.
  virtual int32_t RowsToRecord(int32_t rowsReached) const = 0;
  // The files that copies replaced, and where they were kept.
  virtual void TellKept(SortRunOutcome& outcome) const = 0;
};

}  // namespace zentabi
