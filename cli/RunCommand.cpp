// --run: the window's Start from a terminal. The plan is scanned as the
// window scans it, the question asked on the terminal (or --yes given), and
// the run goes through the same engine, journal and folder lock, so that the
// window's undo takes it back.
#include "CommandTexts.h"
#include "Commands.h"
#include "ExitStatus.h"
#include "PlanScan.h"
#include "ProgressLine.h"
#include "Question.h"
#include "RunReport.h"
#include "StopSignals.h"
#include "log/RunLog.h"
#include "plan/RootFolder.h"
#include "run/OwnHomeNotice.h"
#include "run/SortRun.h"
#include "run/Texts.h"
#include "undo/BeforeRun.h"

namespace zentabi::cli {

int RunFolder(const CommandRequest& request, Console& console, const FileServices& services,
              std::atomic<int16_t>& abort) {
  if (IsRootFolder(services, request.folder)) {
    console.PrintLines(zentabi::texts::kRootNotSorted);
    return kExitRefused;
  }
  if (const std::string notice = OwnHomeNoticeFromEnvironment(); !notice.empty()) console.PrintLines(notice);
  ScannedPlan plan;
  if (const int status = ScanPlan(request, console, services, plan); status != kExitDone) return status;
  const MoveMethod method = request.copyThenDelete ? kCopyThenDelete : kMoveDirectly;
  const std::string summary = PlanSummary(plan, CountOutcomes(plan, method));
  const int32_t going = plan.count - plan.rows.LeftOutCount();
  if (going == 0) {
    if (plan.changed > 0) {
      console.PrintLines(summary);
      return PrintEndReport(
          console, plan.rows,
          RunSummary(SortRunOutcome{.failures = plan.changed}, plan.changed, console.Page()), 0, false);
    }
    console.PrintLines(summary + "\n" + texts::kNothingToMove);
    return kExitDone;
  }
  if (const int status =
          AskConfirmation(console, request.answers, summary, zentabi::texts::kConfirmStart, request.yes);
      status != kExitDone) {
    return status;
  }

  const StopSignals signals(abort);
  SortRunInput input;
  input.folder = request.folder;
  input.fileCount = plan.count;
  input.options.moveMethod = method;
  input.options.indexStyle = request.indexStyle;
  input.options.saveLog = !request.noLog;
  // Nothing is opened from a terminal: the log's place is in the man page.
  input.options.viewLog = false;
  input.logPath = request.workingDirectory.empty() ? std::string() : LogPathFor(request.workingDirectory);
  input.logFallback = FallbackLogPathFromEnvironment();
  input.abort = &abort;
  // The journal's folder, and what killed runs left there gone first, as before a run from the window.
  PrepareRun(services, input);

  SortRunOutcome outcome;
  {
    ProgressLine view(console, going);
    outcome = RunSort(input, plan.rows, view, services, console.Page());
  }
  // The run said why (another holds the folder, or the journal cannot be
  // begun); nothing was touched.
  if (outcome.refused) return kExitCouldNotStart;
  // A plan file's rows that changed since it was written failed before the run.
  outcome.failures += plan.changed;
  const int status =
      PrintEndReport(console, plan.rows, RunSummary(outcome, plan.count + plan.changed, console.Page()),
                     signals.Caught(), outcome.failures == 0 && outcome.moved == going);
  // A script must hear of a run it may not be able to take back, or whose
  // log lacks lines, whatever became of the files.
  if ((status == kExitDone || status == kExitSomeStayed) && (outcome.journalFailed || outcome.logFailed)) {
    return kExitRecordFailed;
  }
  return status;
}

}  // namespace zentabi::cli
