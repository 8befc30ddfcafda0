// What the undo command says: the tip of its menu command, the question
// before an undo, and why a journal is refused, in the engine's words
// (undo/UndoWords.h) under the active code page. Texts only: any thread.
#pragma once

#include <QString>

#include "journal/JournalStore.h"

// What choosing the command would do now, or that there is nothing to undo.
QString UndoCommandTip(const zentabi::UndoCandidate& candidate);

// The question before the undo of this journal: its folder, the files that
// come back, the time of the run, and the replaced files that come back too.
// From the candidate as summarized, or from a journal read whole.
QString UndoQuestion(const zentabi::UndoCandidate& candidate);
QString UndoQuestion(const zentabi::JournalContents& journal);

// Whether to give up for good a run refused for its folder away.
QString GiveUpQuestion();

// Why the journal at path cannot be undone, naming it, and that nothing was
// changed: its problem, else folderError (CheckUndoFolder's).
QString UndoRefusal(const std::string& path, zentabi::JournalProblem problem, const zentabi::Status& error,
                    const zentabi::Status& folderError, const zentabi::JournalContents& journal);
