// A FileSystem that passes every call to another one, counts calls by kind,
// and fails chosen calls with a chosen errno: either in place of the call,
// which then never reaches the inner one, or after the call took effect there,
// as when a network file system loses the reply. For the failures root cannot
// provoke with permissions, and for fault sweeps that fail every call in turn.
// Arm it before the work starts; it is safe to call from one thread at a time
// per armed fault, counting is atomic. A failed Close still releases the
// descriptor, as the kernel's does, and an open failed after its effect closes
// what it opened, for the caller never hears of it.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "files/FileSystem.h"

namespace zentabi {

// When an armed fault strikes.
enum class FaultTime {
  kInsteadOfCall,  // nothing happened
  kAfterEffect,    // the call did its work, then reports the error
};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner = PosixFileSystem());

  // The nth call of kind from now on (1 is the next one) fails with error.
  void FailNth(FsCall kind, long n, int error, FaultTime when = FaultTime::kInsteadOfCall);
  // The nth call of any kind from now on fails with error.
  void FailNthOfAny(long n, int error, FaultTime when = FaultTime::kInsteadOfCall);
  // Every call of kind whose path (the "to" path for renames and links, the
  // attribute's name for fgetxattr and fsetxattr) satisfies match fails with
  // error, until Reset.
  void FailWhere(FsCall kind, std::function<bool(const std::string& path)> match, int error,
                 FaultTime when = FaultTime::kInsteadOfCall);
  // Runs hook before every call, outside any lock: a delay or a wait makes a
  // slow file system. Set it before the work starts, not while calls run.
  void BeforeEachCall(std::function<void(FsCall kind)> hook);
  // Disarms every fault and zeroes the counters.
  void Reset();

  long Calls(FsCall kind) const;
  long TotalCalls() const;
  // How many calls were failed on purpose so far.
  long InjectedFailures() const;

  int OpenAt(int dirFd, const std::string& path, int flags, mode_t mode) override;
  int Close(int fd) override;
  int ReadDir(int fd, DirListing& out) override;
  int FstatAt(int dirFd, const std::string& path, struct stat& st, int flags) override;
  int Fstat(int fd, struct stat& st) override;
  int MkdirAt(int dirFd, const std::string& path, mode_t mode) override;
  int RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                unsigned flags) override;
  int LinkAt(int fromDir, const std::string& from, int toDir, const std::string& to, int flags) override;
  int UnlinkAt(int dirFd, const std::string& path, int flags) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) override;
  ssize_t Write(int fd, const void* buffer, size_t size) override;
  ssize_t CopyFileRange(int fromFd, int toFd, size_t size) override;
  int Fsync(int fd) override;
  int Fchmod(int fd, mode_t mode) override;
  int Futimens(int fd, const struct timespec times[2]) override;
  int Fchown(int fd, uid_t owner, gid_t group) override;
  int FchownAt(int dirFd, const std::string& path, uid_t owner, gid_t group, int flags) override;
  int Flistxattr(int fd, std::vector<std::string>& names) override;
  int Fgetxattr(int fd, const std::string& name, std::string& value) override;
  int Fsetxattr(int fd, const std::string& name, const std::string& value, int flags) override;
  ssize_t ReadLinkAt(int dirFd, const std::string& path, std::string& target) override;
  int SymlinkAt(const std::string& target, int dirFd, const std::string& path) override;
  int GetCwd(std::string& out) override;
  int Fallocate(int fd, off_t offset, off_t length) override;
  int Ftruncate(int fd, off_t length) override;
  // A mapping made before a fault after its effect is unmapped again.
  int MapShared(int fd, size_t length, void*& address) override;
  int Unmap(void* address, size_t length) override;
  int Flock(int fd, int operation) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int CloneFile(int fromFd, int toFd) override;
  int BirthTime(int dirFd, const std::string& path, struct timespec& out) override;
  int FatAttributes(int fd, uint32_t& attributes) override;
  uid_t EffectiveUser() override;

 private:
  struct Fault {
    int error = 0;  // 0: the call passes
    FaultTime when = FaultTime::kInsteadOfCall;
  };

  // Counts the call and says whether and when to fail it.
  Fault Check(FsCall kind, const std::string& path);
  // Makes the call through call() unless the fault stands in its place.
  template <typename Call>
  auto Pass(FsCall kind, const std::string& path, Call call) -> decltype(call());

  struct Rule {
    FsCall kind;
    bool anyKind = false;
    long atCall = 0;  // absolute count at which to fail; 0 for a path rule
    std::function<bool(const std::string&)> match;
    int error = 0;
    FaultTime when = FaultTime::kInsteadOfCall;
  };

  FileSystem& m_inner;
  std::function<void(FsCall)> m_beforeCall;
  mutable std::mutex m_mutex;
  std::array<long, static_cast<size_t>(FsCall::kCount)> m_calls{};
  long m_total = 0;
  long m_injected = 0;
  std::vector<Rule> m_rules;
};

}  // namespace zentabi
