// --undo: the window's undo command from a terminal. The newest run that can
// be taken back, made from the window or here, is told, asked about, claimed
// from any other run or undo, and taken back row by row through the engine.
#include "CommandTexts.h"
#include "Commands.h"
#include "ExitStatus.h"
#include "PlanRows.h"
#include "ProgressLine.h"
#include "Question.h"
#include "RunReport.h"
#include "StopSignals.h"
#include "files/ErrorWords.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "run/OwnHomeNotice.h"
#include "run/Texts.h"
#include "undo/UndoOffer.h"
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
  if (const std::string notice = OwnHomeNoticeFromEnvironment(); !notice.empty()) console.PrintLines(notice);
  const JournalStore store(services, JournalFolderFromEnvironment());
  const UndoOffer offer = OfferUndo(services, store);
  const UndoCandidate& candidate = offer.candidate;
  const CodePage& page = console.Page();
  if (offer.kind == UndoOfferKind::kNothing) {
    // The window's tip says it when nothing can be undone.
    console.PrintLines(UndoCommandTipWords(candidate, page));
    return kExitDone;
  }
  if (offer.kind != UndoOfferKind::kAskUndo) {
    console.PrintLines(UndoRefusalWords(candidate.path, candidate.problem, candidate.error, offer.folderError,
                                        candidate.contents, page));
    // Refused for now: the run is given up only on the user's word.
    if (offer.kind != UndoOfferKind::kAskGiveUp) return kExitCouldNotStart;
    if (!request.giveUp) {
      console.PrintLines(texts::kGiveUpTip);
      return kExitCouldNotStart;
    }
    const std::string question = GiveUpQuestionWords();
    if (const int status = AskConfirmation(console, request.answers, Details(question),
                                           question.substr(0, question.find('\n')), request.yes);
        status != kExitDone) {
      return status;
    }
    if (const Status given = GiveUpRun(services, store, offer); !given.Ok()) {
      console.PrintLines(std::string(zentabi::texts::kJournalWriteFailed) + "\n" + "\n" +
                         ErrorWords(given.Errno()));
      return kExitCouldNotStart;
    }
    console.PrintLines(GivenUpWords());
    return kExitDone;
  }
  if (request.giveUp) {
    console.PrintLines(texts::kNothingToGiveUp);
    return kExitCouldNotStart;
  }
  if (const int status =
          AskConfirmation(console, request.answers, Details(UndoQuestionWords(candidate, page)),
                          texts::kStartUndo, request.yes);
      status != kExitDone) {
    return status;
  }

  // Claimed, its opening lines checked, then read whole once, as the window's undo does.
  ClaimedUndo undo;
  if (!undo.Claim(services, store, candidate.path)) {
    console.PrintLines(UndoRefusalWords(candidate.path, undo.Problem(), undo.Error(), undo.FolderError(),
                                        undo.Journal(), page));
    return kExitCouldNotStart;
  }
  const JournalContents& journal = undo.Journal();
  PlanRows rows;
  const int32_t count = ListUndoRows(journal, rows);

  const StopSignals signals(abort);
  Options options;
  options.saveLog = !request.noLog;
  options.viewLog = false;
  const UndoInput input{
      candidate.path,
      journal,
      options,
      request.workingDirectory.empty() ? std::string() : LogPathFor(request.workingDirectory),
      &abort,
      &undo.Claims(),
      FallbackLogPathFromEnvironment()};
  UndoOutcome outcome;
  {
    ProgressLine view(console, count);
    outcome = RunUndo(input, store, rows, view, services, page);
  }
  if (outcome.refused || !outcome.folderError.Ok()) return kExitCouldNotStart;
  return PrintEndReport(console, rows, UndoSummary(outcome, count), signals.Caught(),
                        outcome.failures == 0 && outcome.back == count);
}

}  // namespace zentabi::cli
