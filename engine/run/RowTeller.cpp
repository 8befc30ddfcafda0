/*
 * Turns a row's outcome into a count, a list cell and a log line. The outcome methods raise their
 * counter before touching the list, bar or log, so Moved() and Failures() hold even when showing
 * the row fails. Calls to the list and the bar go through Contained, with Dropped as the handler.
 */
#include "run/RowTeller.h"

#include "run/Contained.h"

namespace zentabi {

RowTeller::RowTeller(PlanList& list, ProgressView& view, RowLog& log, const Options& options)
    : m_list(list), m_view(view), m_log(log), m_options(options) {}

void RowTeller::Succeeded(const RunRow& row, const std::string& keptAside) {
  // The bar shows the files moved before this one, as designed.
  const int32_t movedBefore = m_moved++;
  if (keptAside.empty()) {
    SetResult(row, "OK");
  } else {
    Contained([&] { m_list.SetKeptAside(row.number, "OK", keptAside); }, Dropped);
  }
  // The third success sets the bar to 2, while Moved() already gives 3.
  Contained([&] { m_view.SetBarPosition(movedBefore); }, Dropped);
  // Only this line depends on SaveLog(); the failure methods call Write whatever the option says.
  if (m_options.SaveLog()) m_log.Write(row.name, row.indexFolder, LOG_MOVED, LogNote{keptAside});
}

void RowTeller::CopyFailed(const RunRow& row, Status status, FailedStep step) {
  ++m_failures;
  SetFailure(row, std::to_string(status.Errno()), RowFailure{status.Errno(), step});
  m_log.Write(row.name, row.indexFolder, LOG_COPY_FAILED);
}

void RowTeller::DeleteFailed(const RunRow& row, Status status, const std::string& keptAside) {
  ++m_failures;
  m_log.Write(row.name, row.indexFolder, LOG_DELETE_FAILED, LogNote{keptAside});
  SetFailure(row, std::to_string(status.Errno()), RowFailure{status.Errno(), FailedStep::kDelete});
}

void RowTeller::MoveFailed(const RunRow& row, Status status, FailedStep step) {
  ++m_failures;
  // The cell reads "NG" rather than the errno, which travels only in the RowFailure.
  SetFailure(row, "NG", RowFailure{status.Errno(), step});
  m_log.Write(row.name, row.indexFolder, LOG_MOVE_FAILED);
}

void RowTeller::SetResult(const RunRow& row, const std::string& text) {
  Contained([&] { m_list.SetResult(row.number, text); }, Dropped);
}

void RowTeller::SetFailure(const RunRow& row, const std::string& text, RowFailure failure) {
  Contained([&] { m_list.SetFailure(row.number, text, failure); }, Dropped);
}

}  // namespace zentabi
