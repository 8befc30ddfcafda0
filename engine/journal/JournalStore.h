// Where run journals live: $XDG_STATE_HOME/zentabi/runs (XDG_STATE_HOME
// when it is an absolute path, else ~/.local/state), the folders made 0700
// and each journal 0600, one file per run named by a run number that only
// grows ("run-00000000000000000042.journal"), so that names sort as the runs
// were made whatever the clock said; journals of earlier versions, named by
// their start time, sort before them. Only the user's own journals are ever read: the
// folder and each file must belong to the process's user, be no link, and be
// open to nobody else. Any thread; the store keeps no state but its folder.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "files/FileServices.h"
#include "journal/RunJournal.h"

namespace zentabi {

// How many journals are kept; older ones go when a run starts.
constexpr size_t kJournalsKept = 10;

// The runs folder from these values of XDG_STATE_HOME and HOME (either may be
// null); empty when neither gives an absolute path.
std::string JournalFolderFor(const char* xdgStateHome, const char* home);
// The same from the process's environment, the password database standing in
// for a missing HOME.
std::string JournalFolderFromEnvironment();
// What a scan leaves out as the program's own (OwnFolders), as the
// environment says now: the runs folder and the home trash.
std::vector<std::string> OwnPlacesFromEnvironment();

// The newest journal with records not yet undone, as undo and its menu
// command see it. A journal that cannot be used is still the newest: undo
// then refuses it and says why, rather than reach past it to an older run.
struct UndoCandidate {
  std::string path;  // empty: nothing to undo
  JournalProblem problem = JournalProblem::kNone;
  Status error;              // why, when problem is kUnreadable
  JournalContents contents;  // read whole when problem is kNone (only its header and run end when summarized)
  int64_t remaining = 0;     // rows not yet undone
  int64_t kept = 0;          // of those, the ones with a kept file
  int64_t unreadable = 0;    // rows its journal could not give (JournalContents::unreadable), when known
  JournalDamage damage;      // where and why, when problem is kDamaged and the journal was read whole
};

class JournalStore {
 public:
  JournalStore(const FileServices& services, std::string folder);

  const std::string& Folder() const { return m_folder; }
  const FileServices& Services() const { return m_services; }

  // Makes the runs folder and its missing parents (0700), and opens it;
  // refuses (EPERM) a folder that is a link, not the user's, or open to others.
  Status Open(FolderHandle& out) const;
  // Creates the journal of a new run in the open runs folder, numbered one
  // past the highest number there (exclusive, 0600, for appending); its path
  // and descriptor in path and fd. The journal is claimed (Claim) for as
  // long as fd stays open.
  Status Create(const FolderHandle& runs, std::string& path, int& fd) const;
  // Deletes the oldest journals until keep - 1 remain, making room for the
  // run about to start; one claimed by another run or undo stays.
  Status Prune(const FolderHandle& runs, size_t keep = kJournalsKept) const;
  // The journals' paths, newest first.
  Status List(std::vector<std::string>& paths) const;
  // Opens a listed journal for appending undo's lines, with the same checks as reading.
  Status OpenForAppend(const std::string& path, int& fd) const;
  // The same, claimed for this writer alone while fd stays open: EBUSY while
  // a run or an undo, in this process or another, has it open.
  Status Claim(const std::string& path, int& fd) const;
  // Whether a run or an undo has the journal at path open now.
  bool InUse(const std::string& path) const;

  // Newest first: journals whose every record is undone, or that hold none,
  // are passed over; the first other one is the candidate. A journal in use
  // is never passed over: it is refused (kInUse).
  UndoCandidate FindUndoable() const;
  // The same from summaries (SummarizeJournal): no record kept, for what the
  // menu shows; a journal that will prove damaged may be among them.
  UndoCandidate FindUndoableSummary() const;

 private:
  template <typename Look>
  UndoCandidate FindNewest(Look look) const;

  const FileServices& m_services;
  std::string m_folder;
};

}  // namespace zentabi
