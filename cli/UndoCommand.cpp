// --undo: the window's undo command from a terminal. The newest run that can
// be taken back, made from the window or here, is told, asked about, claimed
// from any other run or undo, and taken back row by row through the engine.
#include <cerrno>

#include "CommandTexts.h"
#include "Commands.h"
#include "ExitStatus.h"
#include "PlanRows.h"
#include "ProgressLine.h"
#include "Question.h"
#include "RunReport.h"
#include "StopSignals.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "undo/KeptStillThere.h"
#include "undo/UndoClaim.h"
#include "undo/UndoRun.h"
#include "undo/UndoWords.h"

namespace zentabi::cli {

namespace {

// The question's lines but its first, which is asked last.
std::string Details(const std::string& question) {
  const size_t end = question.find('\n');
  return end == std::string::npos ? std::string() : question.substr(end + 1);
}

}  // namespace

int UndoNewestRun(const CommandRequest& request, Console& console, const FileServices& services,
                  std::atomic<int16_t>& abort) {
  const JournalStore store(services, JournalFolderFromEnvironment());
  // Asked from the journal's two ends, as the window asks; read whole once claimed.
  UndoCandidate candidate = store.FindUndoableSummary();
  const CodePage& page = console.Page();
  if (candidate.path.empty()) {
    // The window's tip says it when nothing can be undone.
    console.Say(UndoCommandTipWords(candidate, page));
    return kExitDone;
  }
  const int folderError =
      candidate.problem == JournalProblem::kNone ? CheckUndoFolder(services, candidate.contents) : 0;
  if (candidate.problem != JournalProblem::kNone || folderError != 0) {
    console.Say(UndoRefusalWords(candidate.path, candidate.problem, candidate.error, folderError,
                                 candidate.contents, page));
    // Told once that its folder is gone: the run no longer stands before the older ones.
    if (CannotComeBack(folderError)) {
      AbandonUndo(services, store, candidate.path, folderError, candidate.contents.runEnd);
    }
    return kExitCouldNotStart;
  }
  // A trash emptied since took its files: only those still there are promised.
  if (candidate.kept > 0) candidate.kept = KeptStillThere(services, candidate.path, candidate.kept);
  if (const int status = AskToGo(console, request.answers, Details(UndoQuestionWords(candidate, page)),
                                 texts::kStartUndo, request.yes);
      status != kExitDone) {
    return status;
  }

  // Claimed, then checked through, then read whole, as the window's undo does.
  UndoClaim claim;
  JournalHeader header;
  JournalContents journal;
  int error = 0;
  JournalProblem problem = claim.ClaimJournal(store, candidate.path).error == EBUSY
                               ? JournalProblem::kInUse
                               : CheckJournal(services, candidate.path, error, &header);
  if (problem == JournalProblem::kNone && !claim.ClaimFolder(services, header).Ok()) {
    problem = JournalProblem::kInUse;
  }
  if (problem == JournalProblem::kNone) problem = ReadJournal(services, candidate.path, journal, error);
  if (problem != JournalProblem::kNone) {
    console.Say(UndoRefusalWords(candidate.path, problem, error, 0, journal, page));
    return kExitCouldNotStart;
  }
  PlanRows rows;
  const int32_t count = ListUndoRows(journal, rows);

  const StopSignals signals(abort);
  Options options;
  options.bSaveLog = request.noLog ? 0 : 1;
  options.bViewLog = 0;
  const UndoInput input{
      candidate.path,
      journal,
      options,
      request.workingDirectory.empty() ? std::string() : LogPathFor(request.workingDirectory),
      &abort,
      &claim,
      FallbackLogPathFromEnvironment()};
  UndoOutcome outcome;
  {
    ProgressLine view(console, count);
    outcome = RunUndo(input, store, rows, view, services, page);
  }
  if (outcome.refused) return kExitCouldNotStart;
  return TellTheEnd(console, rows, UndoSummary(outcome, count), signals.Caught(),
                    outcome.failures == 0 && outcome.back == count);
}

}  // namespace zentabi::cli
