// Copy then delete: each file is copied into its index folder (CopyCommit),
// and its source is deleted once the copy and the journal's record of it are
// on disk (WaitingDeletes, one flush for many copies). The journal gets a
// record for each copy as the run goes, so once a journal write fails no
// further row starts. Worker thread.
#pragma once

#include "run/CopyCommit.h"
#include "run/MoveStep.h"
#include "run/WaitingDeletes.h"

namespace zentabi {

class CopyThenDeleteStep final : public MoveStep {
 public:
  explicit CopyThenDeleteStep(const RunParts& parts);

  bool BeginJournal(const struct timespec& started) override;
  // Once a journal write failed no row starts: undo could not take its copy
  // back. The current row still deletes its source only once its record is
  // on disk.
  bool Stopped() const override { return m_parts.recorder.Failed(); }
  Status CheckMovable(const struct stat& st) const override;
  FailedStep OwnFailure() const override { return FailedStep::kCopy; }
  void MoveRow(const RunRow& row) override;
  void Fail(const RunRow& row, Status status, FailedStep step, bool untouched) override;
  void FinishWaiting() override { m_deletes.Finish(); }
  // The records count the rows themselves.
  int32_t RowsToRecord(int32_t) const override { return -1; }
  void ReportKept(SortRunOutcome& outcome) const override;

 private:
  RunParts m_parts;
  WaitingDeletes m_deletes;
  CopyCommit m_copies;
};

}  // namespace zentabi
