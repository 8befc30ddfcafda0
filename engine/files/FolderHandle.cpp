#include "files/FileServices.h"

#include <utility>

namespace zentabi {

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : m_fs(other.m_fs), m_fd(std::exchange(other.m_fd, -1)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    m_fs = other.m_fs;
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

FolderHandle::~FolderHandle() {
  Reset();
}

void FolderHandle::Reset() {
  // A directory opened read-only has nothing to lose on close.
  if (m_fd >= 0 && m_fs) m_fs->Close(m_fd);
  m_fd = -1;
}

}  // namespace zentabi
