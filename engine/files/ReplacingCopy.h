// One copy of an entry into another folder under the same name, replacing
// what is there. The data goes to a fresh temporary name in the destination
// folder and is flushed before it is renamed over the destination, and the
// folder is flushed after (or by the caller, for several copies at once), so
// a failure at any step leaves the source and the old destination whole and
// no temporary file behind. As mv keeps them across file systems, the copy
// keeps mode, modification time, owner and group where the process may set
// them, and extended attributes (ACLs among them) where the file system takes
// them. The copy shares the source's blocks where the file system can (FICLONE
// on xfs or btrfs); elsewhere only the data is copied and a sparse file's
// holes stay holes, as cp --sparse=auto keeps them. Symbolic links are copied
// as links. Used once per file, by FileServices::CopyReplace and
// CopyNoReplace and by a run's swap commit (run/SwapCommit.h), on the
// caller's thread; the folders stay owned by the caller.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "files/FileServices.h"

namespace zentabi {

class ReplacingCopy {
 public:
  // What the temporary name in the destination folder holds: the destructor
  // removes it only while it holds the copy or what a swap took out.
  enum class TemporaryHolds {
    kNothing,     // never made, removed, or the copy took the destination's name
    kCopy,        // the copy, not (or no longer) under the destination's name
    kSwappedOut,  // what a swap took out of the destination's name
    kLeftAlone,   // no longer this copy's to remove: kept elsewhere, or not known to be back
  };

  ReplacingCopy(FileSystem& fs, int fromFolder, const std::string& name, int toFolder, bool flushFolder);
  ~ReplacingCopy();  // closes what is still open, removes the temporary name
  ReplacingCopy(const ReplacingCopy&) = delete;
  ReplacingCopy& operator=(const ReplacingCopy&) = delete;

  // Fails as the first step that failed.
  Status Run(FileIdentity& copied);

  // Run in two steps, for a caller with work between them (keeping the file
  // about to be replaced, journaling): Prepare makes and flushes the copy
  // under its temporary name (copy: as it lies there); Commit gives it the
  // destination's name, and the destructor removes it if Commit never did.
  Status Prepare(FileIdentity& copied, FileIdentity& copy);
  Status Commit();
  // Commit where the name must stand empty: EEXIST, the copy dropped, when
  // it does not. For a move across file systems, whose source the caller
  // deletes once the copy holds the name.
  Status CommitNoReplace(const FileIdentity& copy);
  // The same under another name in the destination folder.
  Status CommitNoReplaceAs(const FileIdentity& copy, const std::string& target);

  // Commit for a caller that keeps what the copy replaces: the copy (copy,
  // as Prepare made it) and whatever holds the name now swap names
  // (RENAME_EXCHANGE), so that a file another program put there after the
  // caller looked is never overwritten unseen. Where the name stands empty
  // the copy takes it without replacing. occupied: whether the caller saw
  // the name taken, and so which of the two is tried first. After a swap
  // (swapped), what came out lies under TemporaryName() until the caller
  // drops it (DropSwapped), leaves it there (LeaveSwappedOut) or swaps it
  // back (SwapBack). A file system that cannot swap replaces, as Commit does.
  Status CommitBySwap(const FileIdentity& copy, bool occupied, bool& swapped);
  const std::string& TemporaryName() const { return m_tempName; }
  TemporaryHolds Temporary() const { return m_temporary; }
  // Unlinks what came out of a swap.
  Status DropSwapped();
  // What came out of a swap is no longer under the temporary name (kept
  // elsewhere), or must not be removed with it.
  void LeaveSwappedOut() { m_temporary = TemporaryHolds::kLeftAlone; }
  // Undoes the swap: what came out takes the name again, the copy goes with
  // the temporary name. When that fails, both stay as they are.
  Status SwapBack();

  // A run's abort flag, looked at between chunks of the data: a set flag
  // stops the copy with ECANCELED, its temporary file then goes like any
  // other failed copy's.
  void StopWhenSet(const std::atomic<int16_t>* abort) { m_abort = abort; }
  // Hears each temporary name just before it is made, so that a record of
  // it can outlive a kill before the copy is done with it.
  void SetTemporaryNameCallback(std::function<void(const std::string& name)> tell) {
    m_onTemporaryName = std::move(tell);
  }

 private:
  Status CopyFile(struct stat& source, FileIdentity& copy);
  Status CopyLink(const struct stat& source, FileIdentity& copy);
  Status CreateTempFile();
  Status CreateTempLink(const std::string& target);
  // The data: blocks shared where the file system can, else the data alone
  // with holes left as holes, else every byte.
  Status CopyData(const struct stat& source);
  Status CopyDataExtents(off_t size);
  // length bytes from both files' positions on, or to the source's end.
  Status CopyRange(off_t length, bool toTheEnd);
  Status CopyByReadWrite(off_t length);  // length < 0: to the end
  bool Stopped() const;
  Status CopyAttributes();
  Status ReplaceDestination();
  // The destination folder flushed, unless the caller flushes it.
  Status FlushedFolder();

  FileSystem& m_fs;
  const int m_fromFolder;
  const std::string& m_name;
  const int m_toFolder;
  const bool m_flushFolder;
  int m_sourceFd = -1;
  int m_tempFd = -1;
  bool m_readWrite = false;  // the kernel cannot copy between these two
  std::string m_tempName;    // once made; what it holds is m_temporary
  TemporaryHolds m_temporary = TemporaryHolds::kNothing;
  const std::atomic<int16_t>* m_abort = nullptr;
  std::function<void(const std::string& name)> m_onTemporaryName;
};

}  // namespace zentabi
