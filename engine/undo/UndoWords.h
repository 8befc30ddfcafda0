// The texts of the undo command: the tip of its menu command, the question
// before an undo, and why a journal is refused; the time of a run and its
// folder as those texts show them. Folders and paths are bytes, decoded with
// the code page the run recorded, else the active one. UTF-8; any thread.
#pragma once

#include <ctime>
#include <string>

#include "journal/JournalStore.h"
#include "journal/RunJournal.h"
#include "naming/CodePage.h"

namespace zentabi {

// Local time, "2026/03/01 09:05:07".
std::string RunTimeWords(const struct timespec& started);
// The run's folder on one line: a line break or other control byte shows as
// the log writes it (\n, \t, \xNN).
std::string FolderWords(const JournalHeader& header, const CodePage& active);

// What choosing the command would do now, or that there is nothing to undo.
std::string UndoCommandTipWords(const UndoCandidate& candidate, const CodePage& active);

// A run refused for its folder away (FolderAway): whether to give it up for
// good, so that older runs can be undone; and that it was given up.
std::string GiveUpQuestionWords();
std::string GivenUpWords();

// That rows of the journal could not be read, and so cannot come back.
std::string UnreadableWords(int64_t rows);

// The question before the undo of this journal: its folder, the files that
// come back, the time of the run, and the replaced files that come back too.
// From the candidate as summarized, or from a journal read whole.
std::string UndoQuestionWords(const UndoCandidate& candidate, const CodePage& active);
std::string UndoQuestionWords(const JournalContents& journal, const CodePage& active);

// Why the journal at path (bytes in active) cannot be undone, naming it, and
// that nothing was changed: its problem (error: why it could not be read),
// else folderError (CheckUndoFolder's).
std::string UndoRefusalWords(const std::string& path, JournalProblem problem, const Status& error,
                             const Status& folderError, const JournalContents& journal,
                             const CodePage& active);

}  // namespace zentabi
