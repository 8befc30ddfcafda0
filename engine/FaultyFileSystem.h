// A FileSystem that passes every call to another one, counts calls by kind,
// and fails chosen calls with a chosen errno without reaching the inner one.
// For the failures root cannot provoke with permissions, and for fault sweeps
// that fail every call in turn. Arm it before the work starts; it is safe to
// call from one thread at a time per armed fault, counting is atomic. A failed
// Close still releases the descriptor, as the kernel's does.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FileSystem.h"

namespace zentabi {

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner = PosixFileSystem());

  // The nth call of kind from now on (1 is the next one) fails with error.
  void FailNth(FsCall kind, long n, int error);
  // The nth call of any kind from now on fails with error.
  void FailNthOfAny(long n, int error);
  // Every call of kind whose path (the "to" path for renames and links)
  // satisfies match fails with error, until Reset.
  void FailWhere(FsCall kind, std::function<bool(const std::string& path)> match, int error);
  // Disarms every fault and zeroes the counters.
  void Reset();

  long Calls(FsCall kind) const;
  long TotalCalls() const;
  // How many calls were failed on purpose so far.
  long InjectedFailures() const;

  int OpenAt(int dirFd, const std::string& path, int flags, mode_t mode) override;
  int Close(int fd) override;
  int ReadDir(int fd, std::vector<RawDirEntry>& out) override;
  int FstatAt(int dirFd, const std::string& path, struct stat& st, int flags) override;
  int Fstat(int fd, struct stat& st) override;
  int MkdirAt(int dirFd, const std::string& path, mode_t mode) override;
  int RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to, unsigned flags) override;
  int LinkAt(int fromDir, const std::string& from, int toDir, const std::string& to, int flags) override;
  int UnlinkAt(int dirFd, const std::string& path, int flags) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  ssize_t Write(int fd, const void* buffer, size_t size) override;
  ssize_t CopyFileRange(int fromFd, int toFd, size_t size) override;
  int Fsync(int fd) override;
  int Fchmod(int fd, mode_t mode) override;
  int Futimens(int fd, const struct timespec times[2]) override;
  ssize_t ReadLinkAt(int dirFd, const std::string& path, std::string& target) override;
  int SymlinkAt(const std::string& target, int dirFd, const std::string& path) override;
  int GetCwd(std::string& out) override;

 private:
  // Counts the call; returns the errno to fail it with, or 0 to pass it on.
  int Check(FsCall kind, const std::string& path);

  struct Rule {
    FsCall kind;
    bool anyKind = false;
    long atCall = 0;  // absolute count at which to fail; 0 for a path rule
    std::function<bool(const std::string&)> match;
    int error = 0;
  };

  FileSystem& m_inner;
  mutable std::mutex m_mutex;
  std::array<long, static_cast<size_t>(FsCall::kCount)> m_calls{};
  long m_total = 0;
  long m_injected = 0;
  std::vector<Rule> m_rules;
};

}  // namespace zentabi
