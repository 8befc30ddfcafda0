/*
 * Gathers a run's input from the globals, has PrepareRun complete it, then blocks in RunSort and
 * passes on its failure count and refusal.
 */
#include "SortRunLauncher.h"

#include "SharedState.h"
#include "files/FileServices.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "run/SortRun.h"
#include "undo/BeforeRun.h"

WorkOutcome RunSortFromGlobals(zentabi::PlanList& plan, zentabi::ProgressView& view) {
  // The temporary services live until this call returns, which is after the run has ended.
  return RunSortFromGlobals(plan, view, zentabi::FileServices());
}

WorkOutcome RunSortFromGlobals(zentabi::PlanList& plan, zentabi::ProgressView& view,
                               const zentabi::FileServices& services) {
  zentabi::SortRunInput input;
  input.folder = g_strFolder;
  input.fileCount = g_nFileCount;
  input.options = zentabi::CurrentOptions();
  input.logPath = zentabi::LogPathFor(g_szStartDir);
  input.logFallback = zentabi::FallbackLogPathFromEnvironment();
  // A pointer to the live flag, so an abort requested during the run can still reach it.
  input.abort = &g_bAbort;
  // The journal's folder from the environment, what killed runs left there gone first.
  zentabi::PrepareRun(services, input);

  const zentabi::SortRunOutcome outcome =
      zentabi::RunSort(input, plan, view, services, zentabi::ActiveCodePage());
  return WorkOutcome{outcome.failures, outcome.refused};
}
