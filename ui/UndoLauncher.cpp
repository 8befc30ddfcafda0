#include "UndoLauncher.h"

#include <cerrno>

#include "CSorterDlg.h"
#include "FolderScanner.h"
#include "SharedState.h"
#include "UiThread.h"
#include "UndoTexts.h"
#include "files/FileServices.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "undo/UndoClaim.h"
#include "undo/UndoRun.h"

int32_t RunUndoFromGlobals(const std::string& journalPath, CSorterDlg& main, zentabi::ProgressView& view,
                           const std::function<void(int32_t)>& counted) {
  return RunUndoFromGlobals(journalPath, main, view, zentabi::FileServices(), counted);
}

int32_t RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, CSorterDlg& main,
                           zentabi::ProgressView& view, const zentabi::FileServices& services) {
  return RunUndoFromGlobals(candidate.path, main, view, services, {});
}

int32_t RunUndoFromGlobals(const std::string& journalPath, CSorterDlg& main, zentabi::ProgressView& view,
                           const zentabi::FileServices& services,
                           const std::function<void(int32_t)>& counted) {
  zentabi::JournalContents journal;
  int error = 0;
  g_bRunRefused = false;
  const zentabi::JournalStore store(services, zentabi::JournalFolderFromEnvironment());
  // Claimed and its opening lines checked first (no line after them refuses
  // a journal), so that a journal refused leaves the list as it was; then the
  // rows shown so far go, freed here, before the journal is read, once: a
  // run's million rows and its undo's are never held together.
  zentabi::UndoClaim claim;
  zentabi::JournalHeader header;
  zentabi::JournalProblem problem = claim.ClaimJournal(store, journalPath).error == EBUSY
                                        ? zentabi::JournalProblem::kInUse
                                        : zentabi::CheckJournal(services, journalPath, error, &header);
  int folderError = 0;
  if (problem == zentabi::JournalProblem::kNone) {
    folderError = claim.ClaimFolder(services, header).error;
    if (folderError == EBUSY) problem = zentabi::JournalProblem::kInUse;
  }
  // Gone or replaced since the question: refused for now, the list as it was.
  if (problem == zentabi::JournalProblem::kNone && zentabi::FolderAway(folderError)) {
    journal.header = header;
    g_bRunRefused = true;
    view.ShowMessage(UndoRefusal(journalPath, problem, 0, folderError, journal).toStdString());
    return 0;
  }
  PreparedScan rows(zentabi::kColumnResult + 1);
  if (problem == zentabi::JournalProblem::kNone) {
    // The list empties; what it showed is freed here, in the columns it had.
    PreparedScan shown(zentabi::kColumnResult + 1);
    kit::RunOnUiThread([&] { main.ShowUndoRows(shown, 0); });
    shown.RemoveAllRows();
    problem = zentabi::ReadJournal(services, journalPath, journal, error);
  }
  if (problem != zentabi::JournalProblem::kNone) {
    g_bRunRefused = problem == zentabi::JournalProblem::kInUse;
    view.ShowMessage(UndoRefusal(journalPath, problem, error, 0, journal).toStdString());
    return 0;
  }
  // Listed here, shown in one step: a million rows never hold the UI thread.
  const int32_t count = zentabi::ListUndoRows(journal, rows);
  kit::RunOnUiThread([&] {
    main.ShowUndoRows(rows, count);
    if (counted) counted(count);
  });

  const zentabi::UndoInput input{journalPath,
                                 journal,
                                 zentabi::CurrentOptions(),
                                 zentabi::LogPathFor(g_szStartDir),
                                 &g_bAbort,
                                 &claim,
                                 zentabi::FallbackLogPathFromEnvironment()};
  const zentabi::UndoOutcome outcome =
      zentabi::RunUndo(input, store, main, view, services, zentabi::ActiveCodePage());
  g_bRunRefused = outcome.refused;
  return outcome.failures;
}
