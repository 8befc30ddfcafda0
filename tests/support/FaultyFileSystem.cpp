/*
 * Stands between a caller and another FileSystem and makes chosen calls report a negative errno.
 * Every override first goes through Check, which runs the hook, counts the call and looks for an
 * armed rule that applies. Most overrides leave the rest to Pass, which forwards the call,
 * replaces it, or forwards it and then hides its result. Calls that create a descriptor or
 * mapping, release a descriptor or fill a listing handle the fault themselves, so that nothing
 * leaks and no old data shows. Counters and rules share one mutex, which is released before the
 * inner call is made.
 */
#include "FaultyFileSystem.h"

#include <utility>

namespace zentabi {

namespace {

// m_calls has kCount slots, so kCount itself must not come here; FailNth and Calls turn it away
// first.
size_t IndexOf(FsCall kind) {
  return static_cast<size_t>(kind);
}

// Handed to Check by calls that have no path. A FailWhere rule for such a kind is still asked,
// with this string, so a match that ignores its argument fails every one of them.
const std::string kNoPath;

}  // namespace

FaultyFileSystem::FaultyFileSystem(FileSystem& inner) : m_inner(inner) {}

void FaultyFileSystem::FailNth(FsCall kind, long n, int error, FaultTime when) {
  if (n < 1 || kind == FsCall::kCount) return;
  std::lock_guard lock(m_mutex);
  // Stored as an absolute count: if 3 calls of kind were already made, n = 2 gives 5, which Check
  // compares with the running counter.
  m_rules.push_back(Rule{kind, false, m_calls[IndexOf(kind)] + n, nullptr, error, when});
}

void FaultyFileSystem::FailNthOfAny(long n, int error, FaultTime when) {
  if (n < 1) return;
  std::lock_guard lock(m_mutex);
  // kCount only fills the field here; anyKind makes Check compare with the total instead of the
  // count for one kind.
  m_rules.push_back(Rule{FsCall::kCount, true, m_total + n, nullptr, error, when});
}

void FaultyFileSystem::FailWhere(FsCall kind, std::function<bool(const std::string& path)> match, int error,
                                 FaultTime when) {
  // Check tells a path rule from a counted one by whether match is set, so an empty function would
  // turn this into a counted rule with atCall 0.
  if (!match) return;
  std::lock_guard lock(m_mutex);
  m_rules.push_back(Rule{kind, false, 0, std::move(match), error, when});
}

void FaultyFileSystem::BeforeEachCall(std::function<void(FsCall kind)> hook) {
  m_beforeCall = std::move(hook);
}

// Counted rules hold absolute counts, so the rules have to go when the counters return to 0. The
// hook set by BeforeEachCall stays.
void FaultyFileSystem::Reset() {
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

FaultyFileSystem::Fault FaultyFileSystem::Check(FsCall kind, const std::string& path) {
  // Runs before the lock is taken, so the hook may itself read the counters or arm a fault. It
  // also runs before the count, so a fault armed there with n = 1 can strike this very call.
  if (m_beforeCall) m_beforeCall(kind);
  std::lock_guard lock(m_mutex);
  // Failed calls are counted like those that pass, so n in FailNth refers to calls attempted, not
  // calls that succeeded.
  const long ofKind = ++m_calls[IndexOf(kind)];
  const long total = ++m_total;
  // Rules are tried in the order they were armed and the first that applies ends the search, so
  // one call gets at most one fault.
  for (auto rule = m_rules.begin(); rule != m_rules.end(); ++rule) {
    if (rule->match) {
      // match runs with m_mutex held, and the mutex is not recursive: a match that calls back into
      // this object would deadlock. The kind is compared first, so match sees only paths of its
      // own kind.
      if (rule->kind != kind || !rule->match(path)) continue;
      ++m_injected;
      return Fault{rule->error, rule->when};
    }
    const bool due = rule->anyKind ? total == rule->atCall : (rule->kind == kind && ofKind == rule->atCall);
    if (!due) continue;
    // Copied out first, because erase destroys the rule and invalidates the iterator; the loop
    // must not go on after it.
    const Fault fault{rule->error, rule->when};
    m_rules.erase(rule);  // a counted fault fires once
    ++m_injected;
    return fault;
  }
  return Fault{};
}

// Suits calls that leave nothing to clean up. After the effect, the inner result is dropped and
// the armed error is reported even if the inner call failed by itself. Output arguments then keep
// what the inner call wrote; with the fault in its place they are not touched. Errors are armed as
// positive errno values, since 0 means no fault: ENOSPC comes back as -ENOSPC.
template <typename Call>
auto FaultyFileSystem::Pass(FsCall kind, const std::string& path, Call call) -> decltype(call()) {
  const Fault fault = Check(kind, path);
  if (fault.error == 0) return call();
  if (fault.when == FaultTime::kAfterEffect) call();
  return -fault.error;
}

// Cannot use Pass, which would drop the new descriptor. The clean-up Close goes straight to
// m_inner, so it is neither counted nor failed.
int FaultyFileSystem::OpenAt(int dirFd, const std::string& path, int flags, mode_t mode) {
  const Fault fault = Check(FsCall::kOpenAt, path);
  if (fault.error == 0) return m_inner.OpenAt(dirFd, path, flags, mode);
  if (fault.when == FaultTime::kAfterEffect) {
    // The file may have been made; the descriptor must not leak.
    if (int fd = m_inner.OpenAt(dirFd, path, flags, mode); fd >= 0) m_inner.Close(fd);
  }
  return -fault.error;
}

int FaultyFileSystem::Close(int fd) {
  // Linux releases the descriptor even when close reports an error, so a
  // failed close does too: the caller must not close it again.
  const Fault fault = Check(FsCall::kClose, kNoPath);
  // Runs whichever FaultTime was armed, so here both have the same effect.
  int result = m_inner.Close(fd);
  return fault.error ? -fault.error : result;
}

int FaultyFileSystem::ReadDir(int fd, DirListing& out) {
  const Fault fault = Check(FsCall::kReadDir, kNoPath);
  if (fault.error == 0) return m_inner.ReadDir(fd, out);
  // After its effect the listing holds what was read, as a failure part-way would.
  if (fault.when == FaultTime::kAfterEffect) {
    m_inner.ReadDir(fd, out);
  } else {
    // A caller may reuse one listing for several folders; clearing it keeps the previous folder's
    // entries from passing for this one's.
    out.clear();
  }
  return -fault.error;
}

int FaultyFileSystem::FstatAt(int dirFd, const std::string& path, struct stat& st, int flags) {
  return Pass(FsCall::kFstatAt, path, [&] { return m_inner.FstatAt(dirFd, path, st, flags); });
}

int FaultyFileSystem::Fstat(int fd, struct stat& st) {
  return Pass(FsCall::kFstat, kNoPath, [&] { return m_inner.Fstat(fd, st); });
}

int FaultyFileSystem::MkdirAt(int dirFd, const std::string& path, mode_t mode) {
  return Pass(FsCall::kMkdirAt, path, [&] { return m_inner.MkdirAt(dirFd, path, mode); });
}

int FaultyFileSystem::RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                                unsigned flags) {
  return Pass(FsCall::kRenameAt2, to, [&] { return m_inner.RenameAt2(fromDir, from, toDir, to, flags); });
}

int FaultyFileSystem::LinkAt(int fromDir, const std::string& from, int toDir, const std::string& to,
                             int flags) {
  return Pass(FsCall::kLinkAt, to, [&] { return m_inner.LinkAt(fromDir, from, toDir, to, flags); });
}

int FaultyFileSystem::UnlinkAt(int dirFd, const std::string& path, int flags) {
  return Pass(FsCall::kUnlinkAt, path, [&] { return m_inner.UnlinkAt(dirFd, path, flags); });
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, size_t size) {
  return Pass(FsCall::kRead, kNoPath, [&] { return m_inner.Read(fd, buffer, size); });
}

ssize_t FaultyFileSystem::ReadAt(int fd, void* buffer, size_t size, off_t offset) {
  return Pass(FsCall::kReadAt, kNoPath, [&] { return m_inner.ReadAt(fd, buffer, size, offset); });
}

// A fault after the effect leaves the data written though the caller is told of an error, so a
// plain retry on the same descriptor can write it twice.
ssize_t FaultyFileSystem::Write(int fd, const void* buffer, size_t size) {
  return Pass(FsCall::kWrite, kNoPath, [&] { return m_inner.Write(fd, buffer, size); });
}

ssize_t FaultyFileSystem::CopyFileRange(int fromFd, int toFd, size_t size) {
  return Pass(FsCall::kCopyFileRange, kNoPath, [&] { return m_inner.CopyFileRange(fromFd, toFd, size); });
}

int FaultyFileSystem::Fsync(int fd) {
  return Pass(FsCall::kFsync, kNoPath, [&] { return m_inner.Fsync(fd); });
}

int FaultyFileSystem::Fchmod(int fd, mode_t mode) {
  return Pass(FsCall::kFchmod, kNoPath, [&] { return m_inner.Fchmod(fd, mode); });
}

int FaultyFileSystem::Futimens(int fd, const struct timespec times[2]) {
  return Pass(FsCall::kFutimens, kNoPath, [&] { return m_inner.Futimens(fd, times); });
}

int FaultyFileSystem::Fchown(int fd, uid_t owner, gid_t group) {
  return Pass(FsCall::kFchown, kNoPath, [&] { return m_inner.Fchown(fd, owner, group); });
}

int FaultyFileSystem::FchownAt(int dirFd, const std::string& path, uid_t owner, gid_t group, int flags) {
  return Pass(FsCall::kFchownAt, path, [&] { return m_inner.FchownAt(dirFd, path, owner, group, flags); });
}

int FaultyFileSystem::Flistxattr(int fd, std::vector<std::string>& names) {
  return Pass(FsCall::kFlistxattr, kNoPath, [&] { return m_inner.Flistxattr(fd, names); });
}

int FaultyFileSystem::Fgetxattr(int fd, const std::string& name, std::string& value) {
  return Pass(FsCall::kFgetxattr, name, [&] { return m_inner.Fgetxattr(fd, name, value); });
}

int FaultyFileSystem::Fsetxattr(int fd, const std::string& name, const std::string& value, int flags) {
  return Pass(FsCall::kFsetxattr, name, [&] { return m_inner.Fsetxattr(fd, name, value, flags); });
}

ssize_t FaultyFileSystem::ReadLinkAt(int dirFd, const std::string& path, std::string& target) {
  return Pass(FsCall::kReadLinkAt, path, [&] { return m_inner.ReadLinkAt(dirFd, path, target); });
}

int FaultyFileSystem::SymlinkAt(const std::string& target, int dirFd, const std::string& path) {
  return Pass(FsCall::kSymlinkAt, path, [&] { return m_inner.SymlinkAt(target, dirFd, path); });
}

int FaultyFileSystem::GetCwd(std::string& out) {
  return Pass(FsCall::kGetCwd, kNoPath, [&] { return m_inner.GetCwd(out); });
}

int FaultyFileSystem::Fallocate(int fd, off_t offset, off_t length) {
  return Pass(FsCall::kFallocate, kNoPath, [&] { return m_inner.Fallocate(fd, offset, length); });
}

int FaultyFileSystem::Ftruncate(int fd, off_t length) {
  return Pass(FsCall::kFtruncate, kNoPath, [&] { return m_inner.Ftruncate(fd, length); });
}

int FaultyFileSystem::MapShared(int fd, size_t length, void*& address) {
  const Fault fault = Check(FsCall::kMapShared, kNoPath);
  if (fault.error == 0) return m_inner.MapShared(fd, length, address);
  // The mapping goes into a local, so address stays as the caller had it on any injected fault.
  // The Unmap below goes to m_inner directly and does not show in the counters.
  void* mapped = nullptr;
  if (fault.when == FaultTime::kAfterEffect && m_inner.MapShared(fd, length, mapped) == 0) {
    m_inner.Unmap(mapped, length);
  }
  return -fault.error;
}

// Unlike Close, a fault in place of this call leaves the mapping standing.
int FaultyFileSystem::Unmap(void* address, size_t length) {
  return Pass(FsCall::kUnmap, kNoPath, [&] { return m_inner.Unmap(address, length); });
}

int FaultyFileSystem::Flock(int fd, int operation) {
  return Pass(FsCall::kFlock, kNoPath, [&] { return m_inner.Flock(fd, operation); });
}

off_t FaultyFileSystem::Seek(int fd, off_t offset, int whence) {
  return Pass(FsCall::kSeek, kNoPath, [&] { return m_inner.Seek(fd, offset, whence); });
}

int FaultyFileSystem::CloneFile(int fromFd, int toFd) {
  return Pass(FsCall::kCloneFile, kNoPath, [&] { return m_inner.CloneFile(fromFd, toFd); });
}

int FaultyFileSystem::BirthTime(int dirFd, const std::string& path, struct timespec& out) {
  return Pass(FsCall::kBirthTime, path, [&] { return m_inner.BirthTime(dirFd, path, out); });
}

int FaultyFileSystem::FatAttributes(int fd, uint32_t& attributes) {
  return Pass(FsCall::kFatAttributes, kNoPath, [&] { return m_inner.FatAttributes(fd, attributes); });
}

// A counted fault that falls due on this call is used up and raises InjectedFailures, while the
// caller still gets the inner answer. A sweep over every call number meets this wherever the user
// is asked for.
uid_t FaultyFileSystem::EffectiveUser() {
  // Counted only: there is no error to give.
  Check(FsCall::kEffectiveUser, kNoPath);
  return m_inner.EffectiveUser();
}

}  // namespace zentabi
