// Undo of a run: moves the files a journal records back to where they were,
// newest record first, on the worker thread, through the same PlanList and
// ProgressView as a run. A file is moved back only while it is still in its
// index folder as the run left it (device, inode, size, modification time),
// and never over a file that has taken its old name since; a file a copy
// replaced comes back from the trash once its name is free; an index folder
// the run made is removed once it is empty. Every row that cannot come back
// stays where it is, and its Result cell says why. The journal records every record that came
// back, and every record that stays: a record undo tried once, after showing
// the user why it can never come back (CannotComeBack), is done with, so
// that one run never keeps undo from the runs before it. The undo itself
// cannot be undone.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "files/FileServices.h"
#include "journal/JournalStore.h"
#include "journal/RunJournal.h"
#include "naming/CodePage.h"
#include "plan/PlanList.h"
#include "run/Options.h"
#include "run/ProgressView.h"
#include "undo/UndoClaim.h"

namespace zentabi {

struct UndoInput {
  std::string journalPath;
  // As read when the user was asked; its Remaining() are the rows. Borrowed:
  // a journal of a large run is not copied for the undo.
  const JournalContents& journal;
  Options options;      // the log options
  std::string logPath;  // as for a run; empty: the log has no place
  const std::atomic<int16_t>* abort = nullptr;
  // The journal and folder claimed already (journalPath's, the journal's
  // header's); when null the undo claims them itself.
  UndoClaim* claim = nullptr;
  std::string logFallback = {};  // as for a run
};

struct UndoOutcome {
  bool refused = false;  // a run or another undo held the journal or the folder: nothing was done
  int32_t failures = 0;
  int32_t back = 0;
  bool logFailed = false;
  bool journalFailed = false;
  int64_t unreadable = 0;  // rows the journal could not give, shown at the end
  // Not Ok: the run's folder is away or another stands in its place
  // (ESTALE for another); the user was told, nothing was done nor written,
  // and the run stays to be undone once the folder is back.
  Status folderError;
};

// Fills the list with one row per record to undo, in the order undo takes
// them: the name and the index folder. Returns the row count. UI thread.
int32_t ListUndoRows(const JournalContents& journal, PlanList& list);

// Whether the journal's folder can be undone into: Ok, or why opening it
// failed (ENOENT when it no longer exists), ESTALE when its path now leads
// to another folder than the run's, or EBUSY while a run or an undo holds
// it.
Status CheckUndoFolder(const FileServices& services, const JournalContents& journal);
// Whether CheckUndoFolder's answer says the folder is away, or another in
// its place: the undo is refused for now, and the run may be given up, when
// the user asks for it.
inline bool FolderAway(const Status& folderError) {
  return !folderError.Ok() && folderError.Errno() != EBUSY;
}

// Whether a row that failed for error can never come back, however often
// undo tries: the file or its folder is gone or changed, its old name taken,
// the journal names no entry. Other errors (the disk's, no room, no
// permission) may pass, and the row stays to be tried again.
bool CannotComeBack(int error);

// The user gave up the run of the journal at journalPath, its folder away
// (folderError, CheckUndoFolder's): the journal says so, nothing of the run is
// undone from then on, and undo offers older runs. Only on the user's word.
// Writes the journal; any thread.
// runEnd: how the run ended, as its summary or full read said.
Status AbandonUndo(const FileServices& services, const JournalStore& store, const std::string& journalPath,
                   const Status& folderError, JournalEnd runEnd);

UndoOutcome RunUndo(const UndoInput& input, const JournalStore& store, PlanList& list, ProgressView& view,
                    const FileServices& services, const CodePage& codePage);

}  // namespace zentabi
