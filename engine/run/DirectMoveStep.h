// The direct move: each file is renamed into its index folder. Its journal
// holds the whole plan, flushed to disk before the first file moves, so a
// move costs the journal nothing; a row is written to the journal only when
// it surely did not move. A file that is gone or changed since the list was
// made stays where it is. Worker thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keep/ReplacedFileKeeper.h"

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
  // The files that rows replacing at the user's word replaced.
  void ReportKept(SortRunOutcome& outcome) const override;

 private:
  void WritePlan();
  // Where the row's name is taken: beside it under the next free number, or
  // in its place, the file there kept in the trash.
  void KeepBoth(const RunRow& row, const FileIdentity& seen);
  void Replace(const RunRow& row, const FileIdentity& seen);
  Status SwapInto(const RunRow& row, const KeptFile& kept, const FileIdentity& seen);
  bool MovedInto(const FileIdentity& seen, const std::string& target) const;
  // Finds where replaced files go, once; null when nowhere (m_keeperStatus).
  ReplacedFileKeeper* Keeper();
  void Moved(const RunRow& row, const std::string& keptAside = {});
  void LeftToUndo(const RunRow& row, Status status, bool unmoved);
  Status StillAsPlanned(const RunRow& row, FileIdentity& seen);
  bool MovedAllTheSame(const RunRow& row, const FileIdentity& seen, const std::string& target);
  bool MayHaveMoved(const RunRow& row);
  bool PlannedNoFile(const RunRow& row) const;

  RunParts m_parts;
  std::vector<bool> m_plannedNoFile;  // by planned row: planned with no file to take back
  struct timespec m_started {};
  std::optional<ReplacedFileKeeper> m_keeper;
  Status m_keeperStatus;  // why there is none
  bool m_keeperSought = false;
};

}  // namespace zentabi
