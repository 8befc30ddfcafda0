// The part of a run that differs between the two move methods. SortRunner
// loops over the rows and calls its step at each point where the methods
// differ: before the first row (how the journal starts), for each row
// (whether the file may move, how it moves, how a failure is reported), at a
// batch's end (rows whose deletes were deferred) and at the run's end (the
// journal's last line and the outcome). DirectMoveStep is the direct move,
// CopyThenDeleteStep copy then delete. One per run, on the worker thread.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

#include "files/FileServices.h"
#include "plan/PlanList.h"
#include "run/IndexFolders.h"
#include "run/RowLog.h"
#include "run/RowOutcomeReporter.h"
#include "run/RowsGoing.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"
#include "run/SortRun.h"

namespace zentabi {

// What both methods work with. SortRunner owns all of it and outlives its
// step.
struct RunParts {
  const SortRunInput& input;
  PlanList& list;
  const FileServices& services;
  const FolderHandle& folder;  // the chosen folder, open before the first row
  RowLog& log;
  RowOutcomeReporter& reporter;
  RunRecorder& recorder;
  IndexFolders& indexFolders;
  const RowsGoing& going;  // read before the journal begins
};

// Writes the journal's header; the recorder throws when the write fails.
// planAhead: the direct move's journal, whose plan follows the header
// before any file moves; copy then delete writes each row as it goes.
void StartRunJournal(const RunParts& parts, const struct timespec& started, bool planAhead);

class MoveStep {
 public:
  virtual ~MoveStep() = default;

  // Before the first row: starts the journal (when the run keeps one) as this
  // method writes it. false: it could not be started, and no file may move.
  virtual bool BeginJournal(const struct timespec& started) = 0;

  // Whether no further row may start; asked before each row.
  virtual bool Stopped() const = 0;
  // Why this method cannot move the row's file as it is now (st, from
  // lstat), or Ok; asked before the row's index folder is made.
  virtual Status CheckMovable(const struct stat& st) const = 0;
  // The step a row's failure names when this method itself refuses the row.
  virtual FailedStep OwnFailure() const = 0;
  // Moves the row's file into the open index folder and reports its outcome
  // through RowOutcomeReporter, or leaves the report to the batch's end (a
  // copy whose source is deleted later).
  virtual void MoveRow(const RunRow& row) = 0;
  // Reports a row that failed at step. untouched: the failure surely came
  // before the file was touched; otherwise undo may have to look for it.
  virtual void Fail(const RunRow& row, Status status, FailedStep step, bool untouched) = 0;

  // At a batch's end: finishes the rows whose work was deferred and reports
  // them, before any later row is reported or their index folder is closed.
  // Never throws.
  virtual void FinishWaiting() = 0;

  // At the run's end: the row count for the journal's last line
  // (rowsReached: the rows begun), or -1 for none.
  virtual int32_t RowsToRecord(int32_t rowsReached) const = 0;
  // Adds to outcome how many files the copies replaced and where they were
  // kept.
  virtual void ReportKept(SortRunOutcome& outcome) const = 0;
};

}  // namespace zentabi
