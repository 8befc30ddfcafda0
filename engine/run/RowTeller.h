// Tells each row of a run its outcome: counted first, then its Result cell,
// the bar and its log line. What cannot be shown or logged after counting is
// dropped (the log's failure told once), so a row is never told twice. Never
// throws. Worker thread.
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

class RowTeller {
 public:
  RowTeller(PlanList& list, ProgressView& view, RowLog& log, const Options& options);

  // keptAside: where the file a copy replaced went, from the chosen folder,
  // when no trash took it (CopyCommit::KeptAside); the row and its log line
  // say so.
  void Succeeded(const RunRow& row, const std::string& keptAside = {});
  void CopyFailed(const RunRow& row, Status status, FailedStep step = FailedStep::kCopy);
  void DeleteFailed(const RunRow& row, Status status, const std::string& keptAside = {});
  void MoveFailed(const RunRow& row, Status status, FailedStep step = FailedStep::kMove);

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
