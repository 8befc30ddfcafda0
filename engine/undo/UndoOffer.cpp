#include "undo/UndoOffer.h"

#include <cerrno>

#include "undo/CountRestorableKept.h"
#include "undo/UndoRun.h"

namespace zentabi {

UndoOffer OfferUndo(const FileServices& services, const JournalStore& store) {
  UndoOffer offer;
  // Asked from the journal's two ends; the undo reads it whole once claimed.
  offer.candidate = store.FindUndoableSummary();
  UndoCandidate& candidate = offer.candidate;
  if (candidate.path.empty()) return offer;
  if (candidate.problem != JournalProblem::kNone) {
    offer.kind = UndoOfferKind::kRefused;
    return offer;
  }
  offer.folderError = CheckUndoFolder(services, candidate.contents);
  if (!offer.folderError.Ok()) {
    // Away: refused for now, and given up only on the user's word.
    offer.kind = FolderAway(offer.folderError) ? UndoOfferKind::kAskGiveUp : UndoOfferKind::kRefused;
    return offer;
  }
  // A trash emptied since took its files: only those still there are promised.
  if (candidate.kept > 0) candidate.kept = CountRestorableKept(services, candidate.path, candidate.kept);
  offer.kind = UndoOfferKind::kAskUndo;
  return offer;
}

Status GiveUpRun(const FileServices& services, const JournalStore& store, const UndoOffer& offer) {
  return AbandonUndo(services, store, offer.candidate.path, offer.folderError,
                     offer.candidate.contents.runEnd);
}

bool ClaimedUndo::Claim(const FileServices& services, const JournalStore& store, const std::string& path,
                        const std::function<void()>& beforeRead) {
  // The claims and the opening lines first (no line after them refuses a
  // journal), so that a refusal changes nothing.
  JournalHeader header;
  Status error;
  m_problem = m_claim.ClaimJournal(store, path).Errno() == EBUSY
                  ? JournalProblem::kInUse
                  : CheckJournal(services, path, error, &header);
  Status folderError;
  if (m_problem == JournalProblem::kNone) {
    folderError = m_claim.ClaimFolder(services, header);
    if (folderError.Errno() == EBUSY) m_problem = JournalProblem::kInUse;
  }
  // Gone or replaced since the question: refused for now.
  if (m_problem == JournalProblem::kNone && FolderAway(folderError)) {
    m_journal.header = header;
    m_folderError = folderError;
    return false;
  }
  if (m_problem == JournalProblem::kNone) {
    if (beforeRead) beforeRead();
    m_problem = ReadJournal(services, path, m_journal, error);
  }
  m_error = error;
  return m_problem == JournalProblem::kNone;
}

}  // namespace zentabi
