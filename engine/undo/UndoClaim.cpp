/*
 * Takes an undo's journal and folder locks and keeps each claim's status for later questions; a
 * folder is opened, checked and locked in a local handle, which reaches the caller only once every
 * step held.
 */
#include "undo/UndoClaim.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace zentabi {

UndoClaim::~UndoClaim() {
  if (m_journalFd >= 0) m_fs->Close(m_journalFd);
}

Status UndoClaim::ClaimJournal(const JournalStore& store, const std::string& path) {
  // A repeated claim closes the old descriptor first, while m_fs is still the file system of that
  // earlier claim.
  if (m_journalFd >= 0) m_fs->Close(std::exchange(m_journalFd, -1));
  m_fs = &store.Services().System();
  m_journalStatus = store.Claim(path, m_journalFd);
  return m_journalStatus;
}

Status OpenRunFolder(const FileServices& services, const JournalHeader& header, FolderHandle& out) {
  FolderHandle folder;
  if (Status opened = services.OpenFolder(header.folder, folder); !opened.Ok()) return opened;
  // Journals before the header said the folder's identity go by the path alone.
  if (header.folderInode != 0) {
    // Looks at the open handle, not the path again, so a rename after the open cannot change what
    // is compared.
    struct stat st {};
    if (Status looked = services.LookAtFolder(folder, st); !looked.Ok()) return looked;
    if (st.st_dev != header.folderDevice || st.st_ino != header.folderInode) return Status{ESTALE};
  }
  out = std::move(folder);
  return Status{};
}

Status ClaimRunFolder(const FileServices& services, const JournalHeader& header, FolderHandle& out) {
  FolderHandle folder;
  if (Status opened = OpenRunFolder(services, header, folder); !opened.Ok()) return opened;
  if (!services.LockFolder(folder).Ok()) return Status{EBUSY};
  out = std::move(folder);
  return Status{};
}

Status UndoClaim::ClaimFolder(const FileServices& services, const JournalHeader& header) {
  m_folderStatus = ClaimRunFolder(services, header, m_folder);
  return m_folderStatus;
}

int UndoClaim::TakeJournal() {
  // A claim that failed keeps its own errno here; after a good one, JournalStatus() must be read
  // before this call.
  if (m_journalFd >= 0) m_journalStatus = Status{EBADF};
  return std::exchange(m_journalFd, -1);
}

}  // namespace zentabi
