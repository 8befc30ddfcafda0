/*
 * Turns a row's success or failure into a count, a Result cell and a log line, and moves the bar
 * for successes alone. Cell and bar updates are each wrapped on their own, so one that throws does
 * not keep the later steps from running.
 */
#include "run/RowOutcomeReporter.h"

#include "run/RunWithoutThrow.h"
#include "run/Texts.h"

namespace zentabi {

RowOutcomeReporter::RowOutcomeReporter(PlanList& list, ProgressView& view, RowLog& log,
                                       const Options& options)
    : m_list(list), m_view(view), m_log(log), m_options(options) {}

// After the third success Moved() is 3 while the bar is set to 2.
void RowOutcomeReporter::Succeeded(const RunRow& row, const std::string& keptAside) {
  // The bar shows the files moved before this one, as designed.
  const int32_t movedBefore = m_moved++;
  if (keptAside.empty()) {
    SetResult(row, "OK");
  } else {
    RunWithoutThrow([&] { m_list.SetKeptAside(row.number, "OK", keptAside); }, IgnoreError);
  }
  RunWithoutThrow([&] { m_view.SetBarPosition(movedBefore); }, IgnoreError);
  if (m_options.saveLog)
    m_log.Write(row.name, row.indexFolder, LOG_MOVED, LogNote{keptAside, 0, row.placedAs});
}

void RowOutcomeReporter::CopyFailed(const RunRow& row, Status status, FailedStep step) {
  ++m_failures;
  // The cell shows the errno as a number, so EACCES on Linux reads 13; a failed move shows NG and
  // passes its errno in the RowFailure alone.
  SetFailure(row, std::to_string(status.Errno()), RowFailure{status.Errno(), step});
  m_log.Write(row.name, row.indexFolder, LOG_COPY_FAILED);
}

// Counts as a failure and not as moved. keptAside reaches the log line alone, since the cell's
// text here is only the errno.
void RowOutcomeReporter::DeleteFailed(const RunRow& row, Status status, const std::string& keptAside) {
  ++m_failures;
  m_log.Write(row.name, row.indexFolder, LOG_DELETE_FAILED, LogNote{keptAside});
  SetFailure(row, std::to_string(status.Errno()), RowFailure{status.Errno(), FailedStep::kDelete});
}

void RowOutcomeReporter::MoveFailed(const RunRow& row, Status status, FailedStep step) {
  ++m_failures;
  SetFailure(row, "NG", RowFailure{status.Errno(), step});
  m_log.Write(row.name, row.indexFolder, LOG_MOVE_FAILED);
}

void RowOutcomeReporter::LeftOut(int32_t number) {
  RunWithoutThrow([&] { m_list.SetResult(number, texts::kLeftOut); }, IgnoreError);
}

void RowOutcomeReporter::SetResult(const RunRow& row, const std::string& text) {
  RunWithoutThrow([&] { m_list.SetResult(row.number, text); }, IgnoreError);
}

void RowOutcomeReporter::SetFailure(const RunRow& row, const std::string& text, RowFailure failure) {
  RunWithoutThrow([&] { m_list.SetFailure(row.number, text, failure); }, IgnoreError);
}

}  // namespace zentabi
