#include "SortRunLauncher.h"

#include "CodePage.h"
#include "FileServices.h"
#include "RunLog.h"
#include "SharedState.h"
#include "SortRun.h"

int32_t RunSortFromGlobals(zentabi::PlanList& plan, zentabi::ProgressView& view) {
  zentabi::SortRunInput input;
  input.folder = g_strFolder;
  input.fileCount = g_nFileCount;
  input.options = zentabi::CurrentOptions();
  input.logPath = zentabi::LogPathFor(g_szStartDir);
  input.abort = &g_bAbort;

  const zentabi::FileServices services;
  return zentabi::RunSort(input, plan, view, services, zentabi::ActiveCodePage()).failures;
}
