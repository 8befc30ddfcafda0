#include "UndoLauncher.h"

#include "CodePage.h"
#include "FileServices.h"
#include "JournalStore.h"
#include "RunLog.h"
#include "SharedState.h"
#include "UndoRun.h"

int32_t RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, zentabi::PlanList& plan,
                           zentabi::ProgressView& view) {
  return RunUndoFromGlobals(candidate, plan, view, zentabi::FileServices());
}

int32_t RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, zentabi::PlanList& plan,
                           zentabi::ProgressView& view, const zentabi::FileServices& services) {
  zentabi::UndoInput input;
  input.journalPath = candidate.path;
  input.journal = candidate.contents;
  input.options = zentabi::CurrentOptions();
  input.logPath = zentabi::LogPathFor(g_szStartDir);
  input.abort = &g_bAbort;

  const zentabi::JournalStore store(services, zentabi::JournalFolderFromEnvironment());
  return zentabi::RunUndo(input, store, plan, view, services, zentabi::ActiveCodePage()).failures;
}
