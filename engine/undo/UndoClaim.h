// What an undo holds while it runs, so that no run and no other undo, in
// this process or another, works on its journal or its chosen folder
// meanwhile: the journal open for appending, claimed, and the chosen folder
// claimed as a run claims it. Taken before the list lets go of what it
// shows, so that a refusal changes nothing. Any thread.
#pragma once

#include <string>

#include "files/FileServices.h"
#include "journal/JournalStore.h"
#include "journal/RunJournal.h"

namespace zentabi {

class UndoClaim {
 public:
  UndoClaim() = default;
  ~UndoClaim();
  UndoClaim(const UndoClaim&) = delete;
  UndoClaim& operator=(const UndoClaim&) = delete;

  // Claims the journal at path. EBUSY while another holds it; else the
  // status of opening it for appending.
  FsStatus ClaimJournal(const JournalStore& store, const std::string& path);
  // Claims the chosen folder the header names: EBUSY while a run or another
  // undo holds it, another error when the lock failed for a cause (refused
  // all the same). A folder that cannot be opened claims nothing; the undo's
  // rows say why.
  FsStatus ClaimFolder(const FileServices& services, const JournalHeader& header);

  // The journal's descriptor, handed to the undo's writer (which closes it);
  // -1 when not claimed or handed on already.
  int TakeJournal();
  // The chosen folder as claimed; not open when it could not be opened.
  const FolderHandle& Folder() const { return m_folder; }
  // Why the journal is not held: ClaimJournal's status, EBADF once handed on.
  FsStatus JournalStatus() const { return m_journalStatus; }

 private:
  FsStatus m_journalStatus{EBADF};
  FileSystem* m_fs = nullptr;
  int m_journalFd = -1;
  FolderHandle m_folder;
};

}  // namespace zentabi
