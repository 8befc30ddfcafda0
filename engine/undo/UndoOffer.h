// What the undo command can do now, decided here once for both the window
// and the terminal: which run it offers and what the user is asked about it,
// or why there is nothing to offer. The front ends only show what this
// returns and ask in their own way; the user's answer comes back as a second
// call (GiveUpRun, or ClaimedUndo once the user agreed to the undo). Any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/FileServices.h"
#include "journal/JournalStore.h"
#include "journal/RunJournal.h"
#include "undo/UndoClaim.h"

namespace zentabi {

enum class UndoOfferKind : uint8_t {
  kNothing,    // no run is left to undo
  kRefused,    // the newest run cannot be undone: the user is shown why, and nothing is asked
  kAskGiveUp,  // its folder is away or another stands in its place: refused for now, and the
               // user is asked whether to give the run up for good
  kAskUndo,    // the user is asked whether to undo it
};

struct UndoOffer {
  UndoOfferKind kind = UndoOfferKind::kNothing;
  // The newest run with rows left, from its summary (its path empty for
  // kNothing). Its kept count, for kAskUndo, is of the replaced files still
  // there to come back.
  UndoCandidate candidate;
  // Why the folder refuses the undo (CheckUndoFolder's), Ok when it does
  // not or the journal refused it first.
  Status folderError;
};

// Looks at the runs in the store as the undo command's question needs them:
// the newest journal's summary, its folder, its kept files.
UndoOffer OfferUndo(const FileServices& services, const JournalStore& store);

// The user's word to give up the offered run (kAskGiveUp): its journal says
// so, and the undo offers older runs from then on.
Status GiveUpRun(const FileServices& services, const JournalStore& store, const UndoOffer& offer);

// The undo the user said yes to, made ready for RunUndo: its journal and
// folder claimed from any other run or undo, its opening lines checked, then
// read whole, once. Its claim and journal live as long as it does.
class ClaimedUndo {
 public:
  // False when the undo is refused: Problem(), Error() and FolderError() say
  // why, as UndoRefusalWords takes them, and Journal() holds what it needs
  // to say it. beforeRead, if any, runs once the claims and opening lines
  // held and just before the journal is read (the window empties its list
  // there, so that a refusal before it leaves the list as it was).
  bool Claim(const FileServices& services, const JournalStore& store, const std::string& path,
             const std::function<void()>& beforeRead = {});

  JournalProblem Problem() const { return m_problem; }
  const Status& Error() const { return m_error; }
  // Not Ok: the folder went away or was replaced since the question.
  const Status& FolderError() const { return m_folderError; }
  // Refused only until another run or undo lets go, or the folder is back.
  bool RefusedForNow() const { return !m_folderError.Ok() || m_problem == JournalProblem::kInUse; }

  const JournalContents& Journal() const { return m_journal; }
  UndoClaim& Claims() { return m_claim; }

 private:
  UndoClaim m_claim;
  JournalContents m_journal;
  JournalProblem m_problem = JournalProblem::kNone;
  Status m_error;
  Status m_folderError;
};

}  // namespace zentabi
