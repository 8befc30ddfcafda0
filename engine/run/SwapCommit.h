// One row's copy taking its name in the held index folder, in the order that
// loses nothing, one stage after the other:
//   kNotBegun  → kCopyMade: the copy made and flushed under a temporary name
//                (told to the journal just before it is made, so that undo
//                removes one a kill left);
//   kCopyMade  → kOldKept:  the file the name holds kept aside (in the trash,
//                else the run's backup folder), or the name found free;
//   kOldKept   → kRecorded: the journal told of the copy and of what was kept;
//   kRecorded  → kSwapped:  the copy and whatever holds the name now swap
//                names, so that a file saved there meanwhile is never
//                overwritten unseen; → kTaken where the name stood free;
//   kSwapped   → kTaken:    what came out is dropped when it is the file kept,
//                else kept too (the journal told) or swapped back.
// A stage that fails before kRecorded leaves nothing behind (the temporary
// copy goes with this object); from kRecorded on, failing is kGivenUp: what
// was kept goes back to being only where it was, and the record is
// cancelled. The folder's flush is left to WaitingDeletes. Worker thread.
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
    kGivenUp,   // failed after the journal heard of it: undone and cancelled
  };

  // The parts of the run it works with; keeper: where replaced files go,
  // null when there is none (keeperStatus says why). row outlives this object.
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

  // Goes through every stage; copied describes the source as it was read,
  // placed the copy. The first error of a stage that failed.
  Status Run(FileIdentity& copied, FileIdentity& placed);
  Stage At() const { return m_stage; }
  // After a Run that worked: the file the name held last, where it was kept;
  // none when the name stood free.
  const std::optional<KeptFile>& LastKept() const { return m_lastKept; }

 private:
  Status MakeCopy(FileIdentity& copied, FileIdentity& placed);
  Status KeepOld();
  void Record(const FileIdentity& copied, const FileIdentity& placed);
  Status TakeName(const FileIdentity& placed);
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
};

}  // namespace zentabi
