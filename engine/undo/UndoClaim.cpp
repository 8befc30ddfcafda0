#include "undo/UndoClaim.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace zentabi {

UndoClaim::~UndoClaim() {
  if (m_journalFd >= 0) m_fs->Close(m_journalFd);
}

FsStatus UndoClaim::ClaimJournal(const JournalStore& store, const std::string& path) {
  if (m_journalFd >= 0) m_fs->Close(std::exchange(m_journalFd, -1));
  m_fs = &store.Services().System();
  m_journalStatus = store.Claim(path, m_journalFd);
  return m_journalStatus;
}

FsStatus OpenRunFolder(const FileServices& services, const JournalHeader& header, FolderHandle& out) {
  FolderHandle folder;
  if (FsStatus opened = services.OpenFolder(header.folder, folder); !opened.Ok()) return opened;
  // Journals before the header said the folder's identity go by the path alone.
  if (header.folderInode != 0) {
    struct stat st {};
    if (FsStatus looked = services.LookAtFolder(folder, st); !looked.Ok()) return looked;
    if (st.st_dev != header.folderDevice || st.st_ino != header.folderInode) return FsStatus{ESTALE};
  }
  out = std::move(folder);
  return FsStatus{};
}

FsStatus UndoClaim::ClaimFolder(const FileServices& services, const JournalHeader& header) {
  FolderHandle folder;
  m_folderStatus = OpenRunFolder(services, header, folder);
  if (!m_folderStatus.Ok()) return m_folderStatus;
  m_folderStatus = services.LockFolder(folder);
  // A lock that failed for a cause is no sign the folder is away.
  if (!m_folderStatus.Ok()) m_folderStatus = FsStatus{EBUSY};
  if (m_folderStatus.Ok()) m_folder = std::move(folder);
  return m_folderStatus;
}

int UndoClaim::TakeJournal() {
  if (m_journalFd >= 0) m_journalStatus = FsStatus{EBADF};
  return std::exchange(m_journalFd, -1);
}

}  // namespace zentabi
