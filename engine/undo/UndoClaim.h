// The locks an undo holds while it runs, so that no run and no other undo,
// in this process or another, works on its journal or its chosen folder
// meanwhile: the journal, claimed and open for appending, and the chosen
// folder, claimed as a run claims it. Taken before the window's list drops
// what it shows, so that a refusal changes nothing. Any thread.
#pragma once

#include <cerrno>
#include <string>
#include <utility>

#include "files/FileServices.h"
#include "journal/JournalStore.h"
#include "journal/RunJournal.h"

namespace zentabi {

// Opens the run's chosen folder by the header's path and makes sure it is
// the folder the run worked in (its device and inode, where the journal says
// them): ESTALE when the path now leads to another folder (renamed, a link
// put in its place); else the errno of opening it.
Status OpenRunFolder(const FileServices& services, const JournalHeader& header, FolderHandle& out);
// OpenRunFolder, then claimed against any other run or undo for as long as
// out stays open: EBUSY while another holds it, and when its lock failed for
// a cause (no sign the folder is away).
Status ClaimRunFolder(const FileServices& services, const JournalHeader& header, FolderHandle& out);

class UndoClaim {
 public:
  UndoClaim() = default;
  ~UndoClaim();
  UndoClaim(const UndoClaim&) = delete;
  UndoClaim& operator=(const UndoClaim&) = delete;

  // Claims the journal at path. EBUSY while another holds it; else the
  // status of opening it for appending.
  Status ClaimJournal(const JournalStore& store, const std::string& path);
  // Claims the chosen folder the header names: EBUSY while a run or another
  // undo holds it, or when its lock failed for a cause (refused all the
  // same). A folder that cannot be opened, or is not the run's
  // (OpenRunFolder), claims nothing, and the undo is refused for now.
  Status ClaimFolder(const FileServices& services, const JournalHeader& header);

  // The journal's descriptor, handed to the undo's writer (which closes it);
  // -1 when not claimed or handed on already.
  int TakeJournal();
  // The chosen folder as claimed; not open when it could not be opened.
  const FolderHandle& Folder() const { return m_folder; }
  // Why the folder is not held (ClaimFolder's status), 0 while it is.
  Status FolderStatus() const { return m_folderStatus; }
  // The claimed folder, handed to the undo, its claim with it.
  FolderHandle TakeFolder() { return std::move(m_folder); }
  // Why the journal is not held: ClaimJournal's status, EBADF once handed on.
  Status JournalStatus() const { return m_journalStatus; }

 private:
  Status m_journalStatus{EBADF};
  FileSystem* m_fs = nullptr;
  int m_journalFd = -1;
  FolderHandle m_folder;
  Status m_folderStatus{ENOENT};
};

}  // namespace zentabi
