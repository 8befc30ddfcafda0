// Reports each row's outcome exactly once: the row is counted first, then its
// Result cell is set, the progress bar moves and its log line is written. A
// cell or bar that cannot be updated after the count is ignored, and a log
// that fails shows its error once, so no row is counted or reported twice.
// Never throws. Worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "files/FileServices.h"
#include "plan/PlanList.h"
#include "run/Options.h"
#include "run/ProgressView.h"
#include "run/RowLog.h"
#include "run/RunRow.h"

namespace zentabi {

class RowOutcomeReporter {
 public:
  RowOutcomeReporter(PlanList& list, ProgressView& view, RowLog& log, const Options& options);

  // keptAside: where the file a copy replaced was put, relative to the chosen
  // folder, when no trash took it (CopyCommit::KeptAside); the Result cell
  // and the log line show it.
  void Succeeded(const RunRow& row, const std::string& keptAside = {});
  void CopyFailed(const RunRow& row, Status status, FailedStep step = FailedStep::kCopy);
  void DeleteFailed(const RunRow& row, Status status, const std::string& keptAside = {});
  void MoveFailed(const RunRow& row, Status status, FailedStep step = FailedStep::kMove);
  // A row the user left out: its Result cell alone; neither counted as moved
  // or failed, nor logged.
  void LeftOut(int32_t number);

  int32_t Moved() const { return m_moved; }
  int32_t Failures() const { return m_failures; }

 private:
  void SetResult(const RunRow& row, const std::string& text);
  void SetFailure(const RunRow& row, const std::string& text, RowFailure failure);

  PlanList& m_list;
  ProgressView& m_view;
  RowLog& m_log;
  const Options& m_options;
  int32_t m_moved = 0;
  int32_t m_failures = 0;
};

}  // namespace zentabi
