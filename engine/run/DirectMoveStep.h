// The direct move: each file is renamed into its index folder. Its journal
// holds the whole plan, flushed to disk before the first file moves, so a
// move costs the journal nothing; a row is written to the journal only when
// it surely did not move. A file that is gone or changed since the list was
// made stays where it is. Worker thread.
#pragma once

#include <vector>

#include "run/MoveStep.h"

namespace zentabi {

class DirectMoveStep final : public MoveStep {
 public:
  explicit DirectMoveStep(const RunParts& parts);

  bool BeginJournal(const struct timespec& started) override;
  bool Stopped() const override { return false; }
  Status CheckMovable(const struct stat& st) const override;
  FailedStep OwnFailure() const override { return FailedStep::kMove; }
  void MoveRow(const RunRow& row) override;
  void Fail(const RunRow& row, Status status, FailedStep step, bool untouched) override;
  void FinishWaiting() override {}  // nothing waits: each move is reported as it is made
  int32_t RowsToRecord(int32_t rowsReached) const override { return rowsReached; }
  void ReportKept(SortRunOutcome&) const override {}  // a move replaces nothing

 private:
  void WritePlan();
  void LeftToUndo(const RunRow& row, Status status, bool unmoved);
  Status StillAsPlanned(const RunRow& row, FileIdentity& seen);
  bool MovedAllTheSame(const RunRow& row, const FileIdentity& seen);
  bool MayHaveMoved(const RunRow& row);
  bool PlannedNoFile(const RunRow& row) const;

  RunParts m_parts;
  std::vector<bool> m_plannedNoFile;  // by row: planned with no file to take back
};

}  // namespace zentabi
