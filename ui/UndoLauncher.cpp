#include "UndoLauncher.h"

#include "SharedState.h"
#include "files/FileServices.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "undo/UndoRun.h"

int32_t RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, zentabi::PlanList& plan,
                           zentabi::ProgressView& view) {
  return RunUndoFromGlobals(candidate, plan, view, zentabi::FileServices());
}

int32_t RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, zentabi::PlanList& plan,
                           zentabi::ProgressView& view, const zentabi::FileServices& services) {
  const zentabi::UndoInput input{candidate.path, candidate.contents, zentabi::CurrentOptions(),
                                 zentabi::LogPathFor(g_szStartDir), &g_bAbort};

  const zentabi::JournalStore store(services, zentabi::JournalFolderFromEnvironment());
  return zentabi::RunUndo(input, store, plan, view, services, zentabi::ActiveCodePage()).failures;
}
