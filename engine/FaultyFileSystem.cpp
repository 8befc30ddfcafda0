/*
 * Each override asks Check first, then either returns the negated errno or forwards its arguments
 * unchanged to m_inner. Check counts the call and tries the rules in the order they were armed,
 * all under m_mutex, and lets go of the lock before the inner call starts. Counted rules hold
 * absolute call numbers, worked out from the counters at the moment of arming. Close departs from
 * the pattern: it reaches the inner system either way.
 */
#include "FaultyFileSystem.h"

#include <utility>

namespace zentabi {

namespace {

size_t IndexOf(FsCall kind) {
  return static_cast<size_t>(kind);
}

// Stands in for the path where a call has only a descriptor, or no path argument at all. A path
// rule for such a kind is asked about this string.
const std::string kNoPath;

}  // namespace

FaultyFileSystem::FaultyFileSystem(FileSystem& inner) : m_inner(inner) {}

void FaultyFileSystem::FailNth(FsCall kind, long n, int error) {
  // kCount is the length of m_calls, so using it as an index would run past the end. An n below 1
  // names a call already counted, which could never come due.
  if (n < 1 || kind == FsCall::kCount) return;
  std::lock_guard lock(m_mutex);
  // With 4 calls of this kind already counted, n = 2 gives atCall 6.
  m_rules.push_back(Rule{kind, false, m_calls[IndexOf(kind)] + n, nullptr, error});
}

void FaultyFileSystem::FailNthOfAny(long n, int error) {
  if (n < 1) return;
  std::lock_guard lock(m_mutex);
  // anyKind makes Check compare with m_total; the kCount given here is only a filler.
  m_rules.push_back(Rule{FsCall::kCount, true, m_total + n, nullptr, error});
}

void FaultyFileSystem::FailWhere(FsCall kind, std::function<bool(const std::string& path)> match, int error) {
  // Check tells a path rule by its match being set, so an empty function would be taken for a
  // counted rule.
  if (!match) return;
  std::lock_guard lock(m_mutex);
  m_rules.push_back(Rule{kind, false, 0, std::move(match), error});
}

void FaultyFileSystem::Reset() {
  // Rules and counters go together under one lock: an absolute call number means nothing once the
  // counters restart.
  std::lock_guard lock(m_mutex);
  m_rules.clear();
  m_calls.fill(0);
  m_total = 0;
  m_injected = 0;
}

long FaultyFileSystem::Calls(FsCall kind) const {
  if (kind == FsCall::kCount) return 0;
  std::lock_guard lock(m_mutex);
  return m_calls[IndexOf(kind)];
}

long FaultyFileSystem::TotalCalls() const {
  std::lock_guard lock(m_mutex);
  return m_total;
}

long FaultyFileSystem::InjectedFailures() const {
  std::lock_guard lock(m_mutex);
  return m_injected;
}

int FaultyFileSystem::Check(FsCall kind, const std::string& path) {
  std::lock_guard lock(m_mutex);
  // Both counters rise before any rule is tried, so calls failed on purpose are counted too. At
  // most one rule fires per call, the earliest armed that applies.
  const long ofKind = ++m_calls[IndexOf(kind)];
  const long total = ++m_total;
  for (auto rule = m_rules.begin(); rule != m_rules.end(); ++rule) {
    if (rule->match) {
      // match runs with m_mutex held, so it must not call back into this object. The rule stays in
      // the list and can fire again.
      if (rule->kind != kind || !rule->match(path)) continue;
      ++m_injected;
      return rule->error;
    }
    const bool due = rule->anyKind ? total == rule->atCall : (rule->kind == kind && ofKind == rule->atCall);
    if (!due) continue;
    // Read out before the erase, which destroys the rule and makes the iterator invalid.
    const int error = rule->error;
    m_rules.erase(rule);  // a counted fault fires once
    ++m_injected;
    return error;
  }
  return 0;
}

int FaultyFileSystem::OpenAt(int dirFd, const std::string& path, int flags, mode_t mode) {
  if (int error = Check(FsCall::kOpenAt, path)) return -error;
  return m_inner.OpenAt(dirFd, path, flags, mode);
}

int FaultyFileSystem::Close(int fd) {
  // Linux releases the descriptor even when close reports an error, so a
  // failed close does too: the caller must not close it again.
  int error = Check(FsCall::kClose, kNoPath);
  int result = m_inner.Close(fd);
  // The injected error takes precedence over whatever the inner close returned.
  return error ? -error : result;
}

int FaultyFileSystem::ReadDir(int fd, std::vector<RawDirEntry>& out) {
  if (int error = Check(FsCall::kReadDir, kNoPath)) {
    // Entries from an earlier listing must not pass for the result of the failed one.
    out.clear();
    return -error;
  }
  return m_inner.ReadDir(fd, out);
}

int FaultyFileSystem::FstatAt(int dirFd, const std::string& path, struct stat& st, int flags) {
  if (int error = Check(FsCall::kFstatAt, path)) return -error;
  return m_inner.FstatAt(dirFd, path, st, flags);
}

int FaultyFileSystem::Fstat(int fd, struct stat& st) {
  if (int error = Check(FsCall::kFstat, kNoPath)) return -error;
  return m_inner.Fstat(fd, st);
}

int FaultyFileSystem::MkdirAt(int dirFd, const std::string& path, mode_t mode) {
  if (int error = Check(FsCall::kMkdirAt, path)) return -error;
  return m_inner.MkdirAt(dirFd, path, mode);
}

int FaultyFileSystem::RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                                unsigned flags) {
  if (int error = Check(FsCall::kRenameAt2, to)) return -error;
  return m_inner.RenameAt2(fromDir, from, toDir, to, flags);
}

int FaultyFileSystem::LinkAt(int fromDir, const std::string& from, int toDir, const std::string& to,
                             int flags) {
  if (int error = Check(FsCall::kLinkAt, to)) return -error;
  return m_inner.LinkAt(fromDir, from, toDir, to, flags);
}

int FaultyFileSystem::UnlinkAt(int dirFd, const std::string& path, int flags) {
  if (int error = Check(FsCall::kUnlinkAt, path)) return -error;
  return m_inner.UnlinkAt(dirFd, path, flags);
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, size_t size) {
  // Nothing is read on an injected failure, so the buffer and the file offset stay as they were.
  if (int error = Check(FsCall::kRead, kNoPath)) return -error;
  return m_inner.Read(fd, buffer, size);
}

ssize_t FaultyFileSystem::Write(int fd, const void* buffer, size_t size) {
  // An injected failure writes no byte at all; it never imitates a short write.
  if (int error = Check(FsCall::kWrite, kNoPath)) return -error;
  return m_inner.Write(fd, buffer, size);
}

ssize_t FaultyFileSystem::CopyFileRange(int fromFd, int toFd, size_t size) {
  if (int error = Check(FsCall::kCopyFileRange, kNoPath)) return -error;
  return m_inner.CopyFileRange(fromFd, toFd, size);
}

int FaultyFileSystem::Fsync(int fd) {
  if (int error = Check(FsCall::kFsync, kNoPath)) return -error;
  return m_inner.Fsync(fd);
}

int FaultyFileSystem::Fchmod(int fd, mode_t mode) {
  if (int error = Check(FsCall::kFchmod, kNoPath)) return -error;
  return m_inner.Fchmod(fd, mode);
}

int FaultyFileSystem::Futimens(int fd, const struct timespec times[2]) {
  if (int error = Check(FsCall::kFutimens, kNoPath)) return -error;
  return m_inner.Futimens(fd, times);
}

ssize_t FaultyFileSystem::ReadLinkAt(int dirFd, const std::string& path, std::string& target) {
  // On an injected failure target keeps its earlier value.
  if (int error = Check(FsCall::kReadLinkAt, path)) return -error;
  return m_inner.ReadLinkAt(dirFd, path, target);
}

int FaultyFileSystem::SymlinkAt(const std::string& target, int dirFd, const std::string& path) {
  if (int error = Check(FsCall::kSymlinkAt, path)) return -error;
  return m_inner.SymlinkAt(target, dirFd, path);
}

int FaultyFileSystem::GetCwd(std::string& out) {
  if (int error = Check(FsCall::kGetCwd, kNoPath)) return -error;
  return m_inner.GetCwd(out);
}

}  // namespace zentabi
