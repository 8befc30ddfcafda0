#include "run/SwapCommit.h"

#include <sys/stat.h>

#include <cerrno>

#include "files/NumberedName.h"
#include "run/RunWithoutThrow.h"

namespace zentabi {

SwapCommit::SwapCommit(const Parts& parts, const RunRow& row)
    : m_parts(parts),
      m_row(row),
      m_copy(parts.services.System(), parts.folder.Fd(), row.name, parts.indexFolders.Held().Fd(), false) {
  m_copy.StopWhenSet(parts.abort);
}

Status SwapCommit::Run(FileIdentity& copied, FileIdentity& placed) {
  if (const Status made = MakeCopy(copied, placed); !made.Ok()) return made;
  if (m_row.clash != ClashChoice::kReplace) {
    // Nothing is replaced: the copy takes its name only where it stands empty.
    Record(copied, placed);
    const Status taken = TakeFreeName(placed);
    if (!taken.Ok()) {
      GiveUp();
      return taken;
    }
    m_stage = Stage::kTaken;
    return taken;
  }
  if (const Status kept = KeepOld(); !kept.Ok()) return kept;
  Record(copied, placed);
  Status committed = TakeName(placed);
  if (committed.Ok() && m_stage == Stage::kSwapped) {
    RunWithoutThrow([&] { committed = SettleSwapped(); }, [&](int error) { committed = Status{error}; });
  }
  if (!committed.Ok()) {
    GiveUp();
    return committed;
  }
  m_stage = Stage::kTaken;
  return committed;
}

Status SwapCommit::MakeCopy(FileIdentity& copied, FileIdentity& placed) {
  const IndexFolders& folders = m_parts.indexFolders;
  // Without a record of the index folder as it stood, undo could not tell
  // the temporary copy it should remove from someone else's file.
  if (m_parts.recorder.IsOn() && folders.HeldInode() != 0) {
    m_copy.SetTemporaryNameCallback([this, &folders](const std::string& name) {
      m_parts.recorder.Temporary(
          TemporaryCopy{folders.HeldName(), folders.HeldDevice(), folders.HeldInode(), name});
    });
  }
  if (const Status prepared = m_copy.Prepare(copied, placed); !prepared.Ok()) return prepared;
  m_stage = Stage::kCopyMade;
  return Status{};
}

Status SwapCommit::KeepOld() {
  const FolderHandle& target = m_parts.indexFolders.Held();
  struct stat old {};
  const Status looked = m_parts.services.LookAt(target, m_row.name, old);
  // No copy replaces a folder: swapped out of its name, it would lie under
  // the copy's hidden name until swapped back, and for good after a kill.
  if (looked.Ok() && S_ISDIR(old.st_mode)) return Status{EISDIR};
  if (looked.Ok()) {
    // Never replace what could not be kept.
    if (m_parts.keeper == nullptr) return NoKeeper();
    m_kept.emplace();
    if (const Status keptResult =
            m_parts.keeper->Keep(target, m_parts.indexFolders.HeldName(), m_row.name, old, *m_kept);
        !keptResult.Ok()) {
      return keptResult;
    }
  } else if (looked.Errno() != ENOENT) {
    return looked;
  }
  m_nameHeld = looked.Ok();
  m_stage = Stage::kOldKept;
  return Status{};
}

void SwapCommit::Record(const FileIdentity& copied, const FileIdentity& placed) {
  JournalRecord record = m_parts.indexFolders.RecordOf(m_row, placed, copied);
  record.kept = m_kept;
  m_sequence = m_parts.recorder.Record(record);
  m_stage = Stage::kRecorded;
}

Status SwapCommit::TakeName(const FileIdentity& placed) {
  bool swapped = false;
  const Status committed = m_copy.CommitBySwap(placed, m_nameHeld, swapped);
  // What the name held last is what undo brings back, and what the row tells of.
  m_lastKept = m_kept;
  if (committed.Ok()) m_stage = swapped ? Stage::kSwapped : Stage::kTaken;
  return committed;
}

// Its own name, else, keeping both, the next free number: each looked at
// first so that the journal hears only of the name about to be taken, and
// one taken after the look refused by the rename, which never replaces.
Status SwapCommit::TakeFreeName(const FileIdentity& placed) {
  Status result = m_copy.CommitNoReplace(placed);
  if (result.Errno() != EEXIST || m_row.clash != ClashChoice::kKeepBoth) return result;
  const FolderHandle& target = m_parts.indexFolders.Held();
  for (int number = kFirstNumberedName; number <= kLastNumberedName; ++number) {
    std::string candidate = NumberedName(m_row.name, number);
    if (candidate.empty()) return Status{ENAMETOOLONG};
    struct stat st {};
    const Status looked = m_parts.services.LookAt(target, candidate, st);
    if (looked.Ok()) continue;
    if (looked.Errno() != ENOENT) return looked;
    m_parts.recorder.Placed(m_sequence, candidate);
    result = m_copy.CommitNoReplaceAs(placed, candidate);
    if (result.Errno() == EEXIST) continue;
    if (result.Ok()) m_placedAs = std::move(candidate);
    return result;
  }
  return Status{EEXIST};
}

Status SwapCommit::SettleSwapped() {
  const FolderHandle& target = m_parts.indexFolders.Held();
  struct stat out {};
  if (const Status looked = m_parts.services.LookAt(target, m_copy.TemporaryName(), out); !looked.Ok()) {
    // What came out cannot be told apart from a file saved meanwhile: the
    // copy gives the name back.
    m_copy.SwapBack();
    return looked;
  }
  if (m_kept && IsSameFile(out, m_kept->identity)) {
    // Its second name keeps it: this one goes now, or with the copy's object.
    m_copy.DropSwapped();
    return Status{};
  }
  // Another program saved there after the look: kept as well, or the copy
  // gives the name back.
  Status status;
  KeptFile also;
  if (S_ISDIR(out.st_mode)) {
    status = Status{EISDIR};
  } else if (m_parts.keeper == nullptr) {
    status = NoKeeper();
  } else {
    status = m_parts.keeper->Keep(target, m_parts.indexFolders.HeldName(), m_row.name, out, also,
                                  m_copy.TemporaryName());
  }
  if (!status.Ok()) {
    m_copy.SwapBack();
    return status;
  }
  // Moved to be kept, nothing is left under the temporary name; a temporary
  // name that could not be dropped is left as it is, its file kept by its
  // second name all the same.
  if (also.moved || !m_copy.DropSwapped().Ok()) m_copy.LeaveSwappedOut();
  m_parts.recorder.Kept(m_sequence, also);
  m_lastKept = also;
  return Status{};
}

// Why a file the name holds cannot be kept: there is nowhere to keep it.
Status SwapCommit::NoKeeper() const {
  return m_parts.keeperStatus.Ok() ? Status{ENOMEM} : m_parts.keeperStatus;
}

void SwapCommit::GiveUp() {
  if (m_kept) m_parts.keeper->Release(m_parts.indexFolders.Held(), m_row.name, *m_kept);
  m_parts.recorder.Cancel(m_sequence);
  m_stage = Stage::kGivenUp;
}

}  // namespace zentabi
