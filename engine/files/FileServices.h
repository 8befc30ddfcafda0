// The file-system services the scan, the run and the log rely on, built once
// over a FileSystem so that every call they make can be failed in tests.
// Failures are values carrying errno, never exceptions. A FileServices object
// holds no state of its own beyond the FileSystem it was given; it may be used
// from the UI thread (scan) and the worker thread (run) alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileSystem.h"
#include "files/ScanCancel.h"
#include "files/Status.h"

namespace zentabi {

// The design's attribute word, from the file's POSIX mode and, for a folder,
// the file system's own hidden bit. A leading "." in a name is a habit of
// naming, not this bit: ".git" is a plain folder.
constexpr uint32_t kAttrReadOnly = 0x01;  // owner has no write bit
constexpr uint32_t kAttrHidden = 0x02;    // FAT/exFAT or NTFS (ntfs-3g) keeps it hidden
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrDevice = 0x40;  // a FIFO, a socket or a device node: no data to copy
constexpr uint32_t kAttrLink = 0x400;   // a symbolic link, never followed

// Whether a name is hidden by the habit of naming (a leading "."), which is
// what the user is told of, though it is no attribute.
inline bool IsDotName(std::string_view name) {
  return !name.empty() && name[0] == '.';
}

// What a copy saw of its source, so that the source is deleted only if it is
// still that file; what the scan saw of a row, so that undo takes back only
// that file. An inode of 0 is no file's: it matches nothing.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
};

// A file's identity as the scan keeps it for every row, in 28 bytes: a
// million rows are listed with it. The device in the kernel's 32-bit form;
// a device beyond it, or no look at the file, leaves inode 0 (no identity).
#pragma pack(push, 4)
struct ScanIdentity {
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  uint32_t device = 0;
};
#pragma pack(pop)

ScanIdentity ScanIdentityOf(const FileIdentity& identity);
FileIdentity IdentityOf(const ScanIdentity& identity);

struct FolderEntry {
  std::string name;
  ScanIdentity identity;  // as the entry was looked at
  uint32_t attributes = 0;
  uint32_t owner = 0;  // its user id; 0 too when it could not be looked at
};

// What a file is, as a stat of it says.
FileIdentity IdentityOf(const struct stat& st);
// Whether st describes the file identity does (device and inode)...
bool IsSameFile(const struct stat& st, const FileIdentity& identity);
// ...and as it was then: the same size and modification time too.
bool IsUnchanged(const struct stat& st, const FileIdentity& identity);
// Whether name in the folder open at folderFd is the file (device and inode),
// links not followed. A look that failed tells neither yes nor no.
struct FileAtName {
  Status look;      // why it cannot be told, when it cannot
  bool is = false;  // the name holds the file
  // Surely not: the name is gone or holds another.
  bool IsNot() const { return look.Ok() && !is; }
};
FileAtName HoldsFile(FileSystem& fs, int folderFd, const std::string& name, dev_t device, ino_t inode);

// Takes flock(operation | LOCK_NB) on fd as a claim: Ok when taken, and when
// the file system keeps no such locks at all (it says so: EOPNOTSUPP,
// ENOSYS, EINVAL), which claims nothing and refuses nobody; EBUSY while
// another holds it; else the errno of a lock that failed for a cause (no
// lock records left, a lock server out of reach): nothing is claimed, and
// who else holds it cannot be known.
Status ClaimLock(FileSystem& fs, int fd, int operation);

// An open directory. Closes itself; movable, not copyable.
class FolderHandle {
 public:
  FolderHandle() = default;
  FolderHandle(FileSystem& fs, int fd) : m_fs(&fs), m_fd(fd) {}
  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();

  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  void Reset();

 private:
  FileSystem* m_fs = nullptr;
  int m_fd = -1;
};

enum class LogWrite { kTruncate, kAppend };

// Whether a replacing copy flushes its destination folder itself, or leaves
// that to the caller, who flushes once for several copies (FlushFolder) and
// deletes no source before.
enum class FolderFlush { kNow, kByCaller };

// Whether name is one entry of a folder: not empty, ".", "..", nor holding a
// "/" or a NUL, any of which would reach somewhere else. Every service refuses the rest.
bool IsEntryName(std::string_view name);

class FileServices {
 public:
  explicit FileServices(FileSystem& fs = PosixFileSystem()) : m_fs(fs) {}

  FileSystem& System() const { return m_fs; }

  // Directory search: every entry of the folder but "." and "..", sorted by
  // name (ASCII letters folded to capitals, ties by raw bytes), each with its
  // attribute word. An entry that vanishes before it is looked at is passed
  // over. Fails only when the folder cannot be opened or read; when reading
  // fails part-way, out holds the entries read before. A cancel seen before
  // an entry is looked at ends the search with ECANCELED and out empty.
  Status SearchFolder(const std::string& folder, std::vector<FolderEntry>& out,
                      const ScanCancel* cancel = nullptr) const;

  // The working directory, whole.
  Status CurrentDirectory(std::string& out) const;

  // Opens a folder for the run; relative texts are taken from the working
  // directory. Links are followed here: the folder is the one the user named.
  Status OpenFolder(const std::string& folder, FolderHandle& out) const;

  // The absolute path an open folder has now, as the kernel resolves it.
  Status PathOf(const FolderHandle& folder, std::string& out) const;

  // Creates a folder inside an open one; EEXIST is reported as such.
  Status CreateFolder(const FolderHandle& parent, const std::string& name) const;

  // Opens a subfolder without following a link, so that nothing is ever
  // moved out of the chosen folder through a link named like an index folder.
  Status OpenSubfolder(const FolderHandle& parent, const std::string& name, FolderHandle& out) const;

  // Every name in an open folder but "." and "..", in the kernel's order,
  // with the listing's type (DT_UNKNOWN where the file system gives none).
  Status ListFolder(const FolderHandle& folder, DirListing& out) const;

  // What name in an open folder is; a link is followed only when asked.
  Status LookAt(const FolderHandle& folder, const std::string& name, struct stat& st,
                bool followLink = false) const;

  // One entry of an open folder as SearchFolder gives it (links not
  // followed), but for the file system's hidden bit, which only a plain
  // folder's listing needs.
  Status LookAtEntry(const FolderHandle& folder, const std::string& name, FolderEntry& out) const;

  // What an open folder itself is (its size hints at how many names it holds).
  Status LookAtFolder(const FolderHandle& folder, struct stat& st) const;

  // Moves name from one folder into another under the same name; never
  // replaces an existing entry. Where the file system cannot refuse to
  // replace, a file is linked then unlinked, and the file never ends under no
  // name. A call that reports an error after doing its work (a lost reply) is
  // told by what the disk shows: moved or not.
  Status MoveNoReplace(const FolderHandle& from, const std::string& name, const FolderHandle& to) const;
  // Swaps what name in one folder and target in another hold, both
  // standing (RENAME_EXCHANGE): ENOENT when either is gone, EINVAL (or
  // ENOSYS, EOPNOTSUPP) where the file system cannot swap.
  Status ExchangeNames(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                       const std::string& target) const;
  // The same as MoveNoReplace, the file taking the name target in the other folder.
  Status MoveNoReplaceAs(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                         const std::string& target) const;

  // Copies name into another folder under the same name, replacing what is
  // there: a flushed temporary file is renamed over it, so a failure leaves
  // both the source and any old destination whole. Owner, group and extended
  // attributes go with the data where they may. Links are copied as
  // links. On success, copied describes the source as it was read. When the
  // folder's own flush (kNow) fails, the copy already stands in place: the
  // error still says the source must be kept.
  Status CopyReplace(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                     FileIdentity& copied, FolderFlush flush = FolderFlush::kNow) const;

  // Copies name into another folder under the same name where that name
  // stands empty (EEXIST otherwise), only while name is still the file
  // expected (ESTALE otherwise: nothing is copied), as CopyReplace copies;
  // the copy and the folder flushed. For a move that no rename can make
  // (another file system, or the same one through another mount): the
  // caller deletes the source once this holds.
  Status CopyNoReplace(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                       const FileIdentity& expected) const;

  // Claims an open folder for one run or undo at a time, across processes:
  // EBUSY while another open of it holds the claim. The claim lasts while the
  // handle stays open. A file system that keeps no such locks claims nothing
  // and refuses nobody; a lock that failed for a cause (ClaimLock) is an
  // error, and the caller refuses as if the folder were held.
  Status LockFolder(const FolderHandle& folder) const;

  // Makes the names in a folder durable (fsync of the folder).
  Status FlushFolder(const FolderHandle& folder) const;

  // Deletes name if it is still the file described by copied; EBUSY if it
  // changed (another inode, size or modification time) since. An unlink that
  // reports an error but took effect is told as done.
  Status DeleteIfUnchanged(const FolderHandle& folder, const std::string& name,
                           const FileIdentity& copied) const;

  // Opens the log, writes bytes at its end (or after truncating), closes.
  Status WriteLog(const std::string& path, std::string_view bytes, LogWrite mode) const;
  // Opens the log to write at its end (after truncating, for kTruncate),
  // made with mode made when missing; fd is the caller's to close. Links are
  // not followed, and what stands there is used only when it is the user's
  // own regular file no one else may write (EACCES otherwise).
  Status OpenLog(const std::string& path, LogWrite mode, int& fd, mode_t made = 0666) const;

 private:
  FileSystem& m_fs;
};

}  // namespace zentabi
