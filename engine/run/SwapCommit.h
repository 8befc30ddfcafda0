// Puts one row's copy under its name in the open index folder, in an order
// where a crash at any point loses no file, one stage after the other:
//   kNotBegun  → kCopyMade: the copy is made and flushed under a temporary
//                name (recorded in the journal just before, so that undo
//                removes a copy a kill left behind);
//   kCopyMade  → kOldKept:  the file that holds the name is kept aside (in the
//                trash, else the run's backup folder), or the name is free;
//   kOldKept   → kRecorded: the journal records the copy and what was kept;
//   kRecorded  → kSwapped:  the copy and whatever holds the name now swap
//                names, so that a file another program saved there meanwhile
//                is never overwritten unseen; → kTaken when the name was free;
//   kSwapped   → kTaken:    what came out under the temporary name is deleted
//                when it is the file already kept, else kept too (recorded in
//                the journal) or swapped back.
// A stage that fails before kRecorded leaves nothing behind (this object
// deletes the temporary copy); from kRecorded on, a failure ends in
// kGivenUp: the file kept aside loses the second place it was given, and the
// record is cancelled. A row that keeps both, or leaves its file where the
// name is taken, replaces nothing: once recorded, the copy takes its name (or
// the next free number) only where that name is free.
// Flushing the folder is left to WaitingDeletes. Worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "files/FileServices.h"
#include "files/ReplacingCopy.h"
#include "keep/ReplacedFileKeeper.h"
#include "run/IndexFolders.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"

namespace zentabi {

class SwapCommit {
 public:
  enum class Stage {
    kNotBegun,
    kCopyMade,  // the copy lies under its temporary name
    kOldKept,   // what the name held has a second place, or the name was free
    kRecorded,  // the journal holds the row
    kSwapped,   // the copy holds the name; what came out lies under the temporary name
    kTaken,     // the copy holds the name, and nothing is left to settle
    kGivenUp,   // failed after the journal recorded it: undone and cancelled
  };

  // What of the run it works with. keeper: where replaced files go, null when
  // there is none (keeperStatus says why). row outlives this object.
  struct Parts {
    const FileServices& services;
    const FolderHandle& folder;  // the chosen folder, where the source lies
    RunRecorder& recorder;
    const IndexFolders& indexFolders;
    ReplacedFileKeeper* keeper;
    Status keeperStatus;
    const std::atomic<int16_t>* abort;  // stops the copy between chunks of its data
  };

  SwapCommit(const Parts& parts, const RunRow& row);

  // Goes through every stage. copied: the source as it was read; placed: the
  // copy. Returns the error of the first stage that failed.
  Status Run(FileIdentity& copied, FileIdentity& placed);
  Stage CurrentStage() const { return m_stage; }
  // After a Run that worked: the file the name held last, where it was kept;
  // none when the name stood free.
  const std::optional<KeptFile>& LastKept() const { return m_lastKept; }
  // After a Run that worked, keeping both: the name the copy took beside
  // the one of its own; empty when it took its own.
  const std::string& PlacedAs() const { return m_placedAs; }

 private:
  Status MakeCopy(FileIdentity& copied, FileIdentity& placed);
  Status KeepOld();
  void Record(const FileIdentity& copied, const FileIdentity& placed);
  Status TakeName(const FileIdentity& placed);
  Status TakeFreeName(const FileIdentity& placed);
  Status SettleSwapped();
  Status NoKeeper() const;
  void GiveUp();

  Parts m_parts;
  const RunRow& m_row;
  ReplacingCopy m_copy;
  Stage m_stage = Stage::kNotBegun;
  bool m_nameHeld = false;         // whether the name held a file when looked at
  std::optional<KeptFile> m_kept;  // that file, where it was kept
  std::optional<KeptFile> m_lastKept;
  int64_t m_sequence = 0;  // the row's record in the journal
  std::string m_placedAs;
};

}  // namespace zentabi
