#include "UndoLauncher.h"

#include "CSorterDlg.h"
#include "FolderScanner.h"
#include "SharedState.h"
#include "UiThread.h"
#include "UndoTexts.h"
#include "files/FileServices.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "undo/UndoOffer.h"
#include "undo/UndoRun.h"

WorkOutcome RunUndoFromGlobals(const std::string& journalPath, CSorterDlg& main, zentabi::ProgressView& view,
                               const std::function<void(int32_t)>& counted) {
  return RunUndoFromGlobals(journalPath, main, view, zentabi::FileServices(), counted);
}

WorkOutcome RunUndoFromGlobals(const zentabi::UndoCandidate& candidate, CSorterDlg& main,
                               zentabi::ProgressView& view, const zentabi::FileServices& services) {
  return RunUndoFromGlobals(candidate.path, main, view, services, {});
}

WorkOutcome RunUndoFromGlobals(const std::string& journalPath, CSorterDlg& main, zentabi::ProgressView& view,
                               const zentabi::FileServices& services,
                               const std::function<void(int32_t)>& counted) {
  // Taken as the undo starts: nothing later in it reads the globals.
  const zentabi::Options options = zentabi::CurrentOptions();
  const std::string logPath = zentabi::LogPathFor(g_szStartDir);
  const zentabi::JournalStore store(services, zentabi::JournalFolderFromEnvironment());
  // A refused undo leaves the list as it was; else the rows shown so far go,
  // freed here, before the journal is read, once: a run's million rows and
  // its undo's are never held together.
  zentabi::ClaimedUndo undo;
  if (!undo.Claim(services, store, journalPath, [&] {
        // The list empties; what it showed is freed here, in the columns it had.
        PreparedScan shown(zentabi::kColumnResult + 1);
        kit::RunOnUiThread([&] { main.ShowUndoRows(shown, 0); });
        shown.RemoveAllRows();
      })) {
    view.ShowMessage(
        UndoRefusal(journalPath, undo.Problem(), undo.Error(), undo.FolderError(), undo.Journal())
            .toStdString());
    return WorkOutcome{0, undo.RefusedForNow()};
  }
  const zentabi::JournalContents& journal = undo.Journal();
  // Listed here, shown in one step: a million rows never hold the UI thread.
  PreparedScan rows(zentabi::kColumnResult + 1);
  const int32_t count = zentabi::ListUndoRows(journal, rows);
  kit::RunOnUiThread([&] {
    main.ShowUndoRows(rows, count);
    if (counted) counted(count);
  });

  const zentabi::UndoInput input{journalPath,
                                 journal,
                                 options,
                                 logPath,
                                 &g_bAbort,
                                 &undo.Claims(),
                                 zentabi::FallbackLogPathFromEnvironment()};
  const zentabi::UndoOutcome outcome =
      zentabi::RunUndo(input, store, main, view, services, zentabi::ActiveCodePage());
  return WorkOutcome{outcome.failures, outcome.refused};
}
