/*
 * Owns the journal's descriptor until the destructor closes it or TakeJournal hands it on, and the
 * folder handle once its lock succeeds.
 */
#include "undo/UndoClaim.h"

#include <cerrno>
#include <utility>

namespace zentabi {

UndoClaim::~UndoClaim() {
  if (m_journalFd >= 0) m_fs->Close(m_journalFd);
}

FsStatus UndoClaim::ClaimJournal(const JournalStore& store, const std::string& path) {
  // Closed through the file system it was claimed with, so before m_fs changes.
  if (m_journalFd >= 0) m_fs->Close(std::exchange(m_journalFd, -1));
  m_fs = &store.Services().System();
  m_journalStatus = store.Claim(path, m_journalFd);
  return m_journalStatus;
}

FsStatus UndoClaim::ClaimFolder(const FileServices& services, const JournalHeader& header) {
  FolderHandle folder;
  // Ok here does not mean held: Folder() tells whether it is open.
  if (!services.OpenFolder(header.folder, folder).Ok()) return FsStatus{};
  const FsStatus locked = services.LockFolder(folder);
  if (locked.Ok()) m_folder = std::move(folder);
  return locked;
}

int UndoClaim::TakeJournal() {
  // An earlier claim's failure keeps its own status; only a held descriptor turns it into EBADF.
  if (m_journalFd >= 0) m_journalStatus = FsStatus{EBADF};
  return std::exchange(m_journalFd, -1);
}

}  // namespace zentabi
