/*
 * Wraps the engine's undo sentences as QStrings for the windows, fetching the active code page
 * anew on each call that needs one. fromStdString reads its bytes as UTF-8, so the sentences must
 * arrive in that encoding.
 */
#include "UndoTexts.h"

#include "naming/CodePage.h"
#include "undo/UndoWords.h"

QString UndoCommandTip(const zentabi::UndoCandidate& candidate) {
  return QString::fromStdString(zentabi::UndoCommandTipWords(candidate, zentabi::ActiveCodePage()));
}

QString UndoQuestion(const zentabi::UndoCandidate& candidate) {
  return QString::fromStdString(zentabi::UndoQuestionWords(candidate, zentabi::ActiveCodePage()));
}

// The same question put from a journal's contents instead of a candidate.
QString UndoQuestion(const zentabi::JournalContents& journal) {
  return QString::fromStdString(zentabi::UndoQuestionWords(journal, zentabi::ActiveCodePage()));
}

QString GiveUpQuestion() {
  return QString::fromStdString(zentabi::GiveUpQuestionWords());
}

QString UndoRefusal(const std::string& path, zentabi::JournalProblem problem, const zentabi::Status& error,
                    const zentabi::Status& folderError, const zentabi::JournalContents& journal) {
  return QString::fromStdString(
      zentabi::UndoRefusalWords(path, problem, error, folderError, journal, zentabi::ActiveCodePage()));
}
