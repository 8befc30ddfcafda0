/*
 * Puts a written trace in front of FaultyFileSystem. Each override turns its descriptors and paths
 * into stable text with Of and Where, hands the line to Record, and then makes the same call on
 * the base class. The line is written before the outcome is known, so a call that fails has one
 * too. OpenAt and Close keep m_opened in step with the open descriptors, which is what lets later
 * calls name a bare number by its path. Trace reads the collected lines back, filtered by kind.
 */
#include "RecordingFileSystem.h"

#include <fcntl.h>

#include <algorithm>
#include <utility>

#include "files/TemporaryCopyName.h"

namespace zentabi::testing {

namespace {

// Each name of a temporary copy as "<tmp>"; the names are random.
std::string Stable(const std::string& path) {
  std::string out;
  size_t start = 0;
  // The bound is inclusive so that an empty last part is kept: "a/" gives "a" and "", joined again
  // as "a/". A leading "/" survives because the second part starts above 0.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!out.empty() || start > 0) out += '/';
    out += IsTemporaryCopyName(part) ? "<tmp>" : part;
    start = end + 1;
  }
  return out;
}

}  // namespace

RecordingFileSystem::RecordingFileSystem(std::string root, FileSystem& inner)
    : FaultyFileSystem(inner), m_root(std::move(root)) {}

std::vector<std::string> RecordingFileSystem::Trace(std::initializer_list<FsCall> kinds) const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> lines;
  // A kind not asked for is passed over, so an empty list gives no lines.
  for (const auto& [kind, line] : m_calls) {
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) lines.push_back(line);
  }
  return lines;
}

// With root "/t/r", "/t/r" becomes "." and "/t/r/A/a" becomes "A/a", while "/t/rest" stays whole
// because the prefix compared includes the slash. Relative to a descriptor opened as "A", "a"
// becomes "A/a"; relative to the root's own descriptor it stays "a". The lock is still held when
// Of takes it again, so the mutex has to be recursive.
std::string RecordingFileSystem::Where(int dirFd, const std::string& path) const {
  std::lock_guard lock(m_mutex);
  std::string where;
  if (dirFd != AT_FDCWD) {
    const std::string folder = Of(dirFd);
    where = folder == "." ? path : folder + "/" + path;
  } else if (path == m_root || path == m_root + "/") {
    where = ".";
  } else if (path.starts_with(m_root + "/")) {
    where = path.substr(m_root.size() + 1);
  } else {
    where = path;
  }
  if (where.size() > 1 && where.back() == '/') where.pop_back();
  return Stable(where);
}

std::string RecordingFileSystem::Of(int fd) const {
  std::lock_guard lock(m_mutex);
  auto opened = m_opened.find(fd);
  // A descriptor not opened through this object, or already closed, is named by its number: 7
  // gives "fd7".
  return opened == m_opened.end() ? "fd" + std::to_string(fd) : opened->second;
}

void RecordingFileSystem::Record(FsCall kind, const std::string& where) {
  std::string line = std::string(FsCallName(kind)) + " " + where;
  std::lock_guard lock(m_mutex);
  // Stored before onCall runs, so the line stays in the trace even if onCall throws; the exception
  // then keeps the override from passing the call on. The lock is held meanwhile, and being
  // recursive it lets onCall use Trace from the same thread.
  m_calls.emplace_back(kind, line);
  if (onCall) onCall(line);
}

int RecordingFileSystem::OpenAt(int dirFd, const std::string& path, int flags, mode_t mode) {
  const std::string where = Where(dirFd, path);
  Record(FsCall::kOpenAt, where);
  const int fd = FaultyFileSystem::OpenAt(dirFd, path, flags, mode);
  if (fd >= 0) {
    std::lock_guard lock(m_mutex);
    // Assigned rather than inserted, since the kernel reuses numbers and a stale entry must give
    // way to the new path.
    m_opened[fd] = where;
  }
  return fd;
}

int RecordingFileSystem::Close(int fd) {
  Record(FsCall::kClose, Of(fd));
  {
    // Forgotten before the real close: once the number is free, another thread's OpenAt may be
    // given it, and erasing afterwards could drop that new entry.
    std::lock_guard lock(m_mutex);
    m_opened.erase(fd);
  }
  return FaultyFileSystem::Close(fd);
}

int RecordingFileSystem::ReadDir(int fd, DirListing& out) {
  Record(FsCall::kReadDir, Of(fd));
  return FaultyFileSystem::ReadDir(fd, out);
}

int RecordingFileSystem::FstatAt(int dirFd, const std::string& path, struct stat& st, int flags) {
  Record(FsCall::kFstatAt, Where(dirFd, path));
  return FaultyFileSystem::FstatAt(dirFd, path, st, flags);
}

int RecordingFileSystem::Fstat(int fd, struct stat& st) {
  Record(FsCall::kFstat, Of(fd));
  return FaultyFileSystem::Fstat(fd, st);
}

int RecordingFileSystem::MkdirAt(int dirFd, const std::string& path, mode_t mode) {
  Record(FsCall::kMkdirAt, Where(dirFd, path));
  return FaultyFileSystem::MkdirAt(dirFd, path, mode);
}

// Both ends go on one line, source first. m_opened is left alone, so a descriptor opened as
// "A/<tmp>" is still told by that name after the rename.
int RecordingFileSystem::RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                                   unsigned flags) {
  Record(FsCall::kRenameAt2, Where(fromDir, from) + " " + Where(toDir, to));
  return FaultyFileSystem::RenameAt2(fromDir, from, toDir, to, flags);
}

int RecordingFileSystem::LinkAt(int fromDir, const std::string& from, int toDir, const std::string& to,
                                int flags) {
  Record(FsCall::kLinkAt, Where(fromDir, from) + " " + Where(toDir, to));
  return FaultyFileSystem::LinkAt(fromDir, from, toDir, to, flags);
}

int RecordingFileSystem::UnlinkAt(int dirFd, const std::string& path, int flags) {
  Record(FsCall::kUnlinkAt, Where(dirFd, path));
  return FaultyFileSystem::UnlinkAt(dirFd, path, flags);
}

ssize_t RecordingFileSystem::Read(int fd, void* buffer, size_t size) {
  Record(FsCall::kRead, Of(fd));
  return FaultyFileSystem::Read(fd, buffer, size);
}

ssize_t RecordingFileSystem::ReadAt(int fd, void* buffer, size_t size, off_t offset) {
  Record(FsCall::kReadAt, Of(fd));
  return FaultyFileSystem::ReadAt(fd, buffer, size, offset);
}

// Sizes are not in the line, so a file written in three pieces shows as three equal lines.
ssize_t RecordingFileSystem::Write(int fd, const void* buffer, size_t size) {
  Record(FsCall::kWrite, Of(fd));
  return FaultyFileSystem::Write(fd, buffer, size);
}

ssize_t RecordingFileSystem::CopyFileRange(int fromFd, int toFd, size_t size) {
  Record(FsCall::kCopyFileRange, Of(fromFd) + " " + Of(toFd));
  return FaultyFileSystem::CopyFileRange(fromFd, toFd, size);
}

int RecordingFileSystem::Fsync(int fd) {
  Record(FsCall::kFsync, Of(fd));
  return FaultyFileSystem::Fsync(fd);
}

int RecordingFileSystem::Fchmod(int fd, mode_t mode) {
  Record(FsCall::kFchmod, Of(fd));
  return FaultyFileSystem::Fchmod(fd, mode);
}

int RecordingFileSystem::Futimens(int fd, const struct timespec times[2]) {
  Record(FsCall::kFutimens, Of(fd));
  return FaultyFileSystem::Futimens(fd, times);
}

ssize_t RecordingFileSystem::ReadLinkAt(int dirFd, const std::string& path, std::string& target) {
  Record(FsCall::kReadLinkAt, Where(dirFd, path));
  return FaultyFileSystem::ReadLinkAt(dirFd, path, target);
}

// The line names where the link is made; the target is not recorded.
int RecordingFileSystem::SymlinkAt(const std::string& target, int dirFd, const std::string& path) {
  Record(FsCall::kSymlinkAt, Where(dirFd, path));
  return FaultyFileSystem::SymlinkAt(target, dirFd, path);
}

off_t RecordingFileSystem::Seek(int fd, off_t offset, int whence) {
  Record(FsCall::kSeek, Of(fd));
  return FaultyFileSystem::Seek(fd, offset, whence);
}

int RecordingFileSystem::CloneFile(int fromFd, int toFd) {
  Record(FsCall::kCloneFile, Of(fromFd) + " " + Of(toFd));
  return FaultyFileSystem::CloneFile(fromFd, toFd);
}

}  // namespace zentabi::testing
