// A FaultyFileSystem that also writes down, in order, every call that reaches
// it as one line of text naming where it works: "fsync A/<tmp>",
// "renameat2 A/<tmp> A/a", "unlinkat a". Paths are told relative to a root
// folder ("." for the root itself), descriptors by the path they were opened
// with, and the random part of a temporary copy's name as "<tmp>", so that a
// test can check the order of the steps that make a run durable whatever the
// file system underneath. onCall sees each line before the call is passed on
// and may throw, to stand for a failure no errno describes. Calls may come
// from several threads (a journal's flusher beside the worker); onCall then
// sees one line at a time.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"

namespace zentabi::testing {

class RecordingFileSystem : public FaultyFileSystem {
 public:
  // root: an absolute path without a trailing "/".
  explicit RecordingFileSystem(std::string root, FileSystem& inner = PosixFileSystem());

  // The lines of the calls of the given kinds, in order.
  std::vector<std::string> Trace(std::initializer_list<FsCall> kinds) const;

  std::function<void(const std::string& line)> onCall;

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
  ssize_t ReadLinkAt(int dirFd, const std::string& path, std::string& target) override;
  int SymlinkAt(const std::string& target, int dirFd, const std::string& path) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int CloneFile(int fromFd, int toFd) override;

 private:
  std::string Where(int dirFd, const std::string& path) const;
  std::string Of(int fd) const;
  void Record(FsCall kind, const std::string& where);

  std::string m_root;
  mutable std::recursive_mutex m_mutex;  // m_opened, m_calls and onCall
  std::map<int, std::string> m_opened;   // descriptor -> where it was opened
  std::vector<std::pair<FsCall, std::string>> m_calls;
};

}  // namespace zentabi::testing
