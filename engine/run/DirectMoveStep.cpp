#include "run/DirectMoveStep.h"

#include <cerrno>
#include <string>

#include "files/NumberedName.h"
#include "plan/PlanFlags.h"
#include "run/RunWithoutThrow.h"
#include "run/Texts.h"

namespace zentabi {

DirectMoveStep::DirectMoveStep(const RunParts& parts) : m_parts(parts) {
  // A rename cannot cross into another file system mounted there.
  m_parts.indexFolders.RefuseOtherFileSystems(true);
}

bool DirectMoveStep::BeginJournal(const struct timespec& started) {
  m_started = started;
  // A plan written ahead has no record per row to name the index folder as
  // it stood: undo looks only at the folders this run made.
  m_parts.indexFolders.RecordFolders(false);
  RunWithoutThrow(
      [&] {
        StartRunJournal(m_parts, started, true);
        WritePlan();
      },
      // A plan cut short holds only some of the rows: the run does not start.
      [&](int error) { m_parts.recorder.NoteWriteError(error); });
  if (m_parts.recorder.Failed()) return false;
  m_parts.recorder.ShowFailuresAs(texts::kJournalWriteFailed);
  return true;
}

// Every row as the scan saw its file, lasting before the first one moves.
// A list that kept nothing of the scan leaves each file to be looked at
// here; one that cannot be is planned as no file, which undo never takes.
void DirectMoveStep::WritePlan() {
  if (!m_parts.recorder.IsOn()) return;
  const int32_t count = m_parts.input.fileCount;
  m_plannedNoFile.assign(static_cast<size_t>(m_parts.going.Count()), false);
  std::string name;
  std::string indexFolder;
  int32_t planned = 0;
  for (int32_t number = 0; number < count; ++number) {
    if (m_parts.going.LeftOut(number)) continue;
    FileIdentity identity;
    if (!m_parts.list.ReadPlannedRow(number, name, indexFolder, identity)) {
      struct stat st {};
      identity = m_parts.services.LookAt(m_parts.folder, name, st).Ok() ? IdentityOf(st) : FileIdentity{};
    }
    m_parts.recorder.Plan(name, indexFolder, identity);
    if (identity.inode == 0) m_plannedNoFile[static_cast<size_t>(planned)] = true;
    ++planned;
  }
  m_parts.recorder.Seal();
}

// A file another user owns cannot be moved out of a sticky folder (as /tmp
// is): refused before its index folder is made for nothing.
Status DirectMoveStep::CheckMovable(const struct stat& st) const {
  const struct stat* chosen = m_parts.indexFolders.ChosenFolder();
  if (chosen != nullptr && StickyKeeps(*chosen, st.st_uid, m_parts.indexFolders.User())) {
    return Status{EPERM};
  }
  return Status{};
}

void DirectMoveStep::MoveRow(const RunRow& row) {
  FileIdentity seen;
  if (const Status looked = StillAsPlanned(row, seen); !looked.Ok()) {
    Fail(row, looked, looked.Errno() == ESTALE ? FailedStep::kChanged : FailedStep::kMove, true);
    return;
  }
  Status status = m_parts.services.MoveNoReplace(m_parts.folder, row.name, m_parts.indexFolders.Held());
  if (status.Errno() == ENOENT && MovedAllTheSame(row, seen, row.name)) status = Status{};
  if (status.Errno() == EEXIST && row.clash == ClashChoice::kKeepBoth) {
    KeepBoth(row, seen);
    return;
  }
  if (status.Errno() == EEXIST && row.clash == ClashChoice::kReplace) {
    Replace(row, seen);
    return;
  }
  if (!status.Ok()) {
    // Said failed only while its name still holds it: a move whose answer
    // was lost after it took effect stays for undo to find.
    Fail(row, status, FailedStep::kMove, !MayHaveMoved(row));
    return;
  }
  Moved(row);
}

void DirectMoveStep::Moved(const RunRow& row, const std::string& keptAside) {
  m_parts.recorder.Moved();
  m_parts.reporter.Succeeded(row, keptAside);
}

// Each number is looked at first, so that the journal hears only of the
// name the move is about to take; one taken after the look is refused by
// the move itself, which never replaces, and the next number is tried.
void DirectMoveStep::KeepBoth(const RunRow& row, const FileIdentity& seen) {
  const FolderHandle& held = m_parts.indexFolders.Held();
  Status status{EEXIST};
  for (int number = kFirstNumberedName; number <= kLastNumberedName; ++number) {
    std::string candidate = NumberedName(row.name, number);
    if (candidate.empty()) {
      status = Status{ENAMETOOLONG};
      break;
    }
    struct stat st {};
    const Status looked = m_parts.services.LookAt(held, candidate, st);
    if (looked.Ok()) continue;
    if (looked.Errno() != ENOENT) {
      status = looked;
      break;
    }
    m_parts.recorder.Placed(row.planned, candidate);
    status = m_parts.services.MoveNoReplaceAs(m_parts.folder, row.name, held, candidate);
    if (status.Errno() == ENOENT && MovedAllTheSame(row, seen, candidate)) status = Status{};
    if (status.Errno() == EEXIST) continue;
    if (status.Ok()) {
      RunRow placed = row;
      placed.placedAs = std::move(candidate);
      Moved(placed);
      return;
    }
    break;
  }
  Fail(row, status, FailedStep::kMove, !MayHaveMoved(row));
}

// The file the name holds is kept in the trash (a second name: the name
// never stands empty) and the journal holds where, lasting, before the
// swap that puts the row's file in its place; what the swap brought out
// into the chosen folder then goes, while it is the file kept. One saved
// there after the look is swapped back, and the row fails.
void DirectMoveStep::Replace(const RunRow& row, const FileIdentity& seen) {
  const FolderHandle& held = m_parts.indexFolders.Held();
  struct stat old {};
  Status status = m_parts.services.LookAt(held, row.name, old);
  if (status.Ok() && S_ISDIR(old.st_mode)) status = Status{EISDIR};  // no folder is replaced
  ReplacedFileKeeper* keeper = status.Ok() ? Keeper() : nullptr;
  if (status.Ok() && keeper == nullptr) status = m_keeperStatus.Ok() ? Status{ENOMEM} : m_keeperStatus;
  KeptFile kept;
  if (status.Ok()) {
    status = keeper->Keep(held, m_parts.indexFolders.HeldName(), row.name, old, kept);
  }
  if (!status.Ok()) {
    // Gone since the move was refused: the name stands free again.
    if (status.Errno() == ENOENT) {
      status = m_parts.services.MoveNoReplace(m_parts.folder, row.name, held);
      if (status.Errno() == ENOENT && MovedAllTheSame(row, seen, row.name)) status = Status{};
      if (status.Ok()) {
        Moved(row);
        return;
      }
    }
    Fail(row, status, FailedStep::kMove, !MayHaveMoved(row));
    return;
  }
  m_parts.recorder.PlannedKept(row.planned, kept);
  status = m_parts.recorder.MakeLasting();
  // Undo could not bring the kept file back: nothing is replaced.
  if (status.Ok() && m_parts.recorder.IsOn() && m_parts.recorder.Failed())
    status = Status{m_parts.recorder.Error()};
  if (status.Ok()) status = SwapInto(row, kept, seen);
  if (!status.Ok()) {
    keeper->Release(held, row.name, kept);
    Fail(row, status, FailedStep::kMove, !MayHaveMoved(row));
    return;
  }
  Moved(row, keeper->InBackup(kept));
}

Status DirectMoveStep::SwapInto(const RunRow& row, const KeptFile& kept, const FileIdentity& seen) {
  const FolderHandle& held = m_parts.indexFolders.Held();
  const FileServices& services = m_parts.services;
  // Renamed away to be kept, the name stands empty.
  if (kept.moved) return services.MoveNoReplace(m_parts.folder, row.name, held);
  Status swapped = services.ExchangeNames(m_parts.folder, row.name, held, row.name);
  // A swap whose reply was lost: the name holds the row's file.
  if (!swapped.Ok() && MovedInto(seen, row.name)) swapped = Status{};
  if (swapped.Errno() == EINVAL || swapped.Errno() == ENOSYS || swapped.Errno() == EOPNOTSUPP) {
    // No swap on this file system: the rename replaces, the kept name holding the old file.
    Status replaced = Status::FromResult(
        services.System().RenameAt2(m_parts.folder.Fd(), row.name, held.Fd(), row.name, 0));
    if (!replaced.Ok() && MovedInto(seen, row.name)) replaced = Status{};
    return replaced;
  }
  if (!swapped.Ok()) return swapped;
  struct stat out {};
  Status looked = services.LookAt(m_parts.folder, row.name, out);
  if (looked.Ok() && IsSameFile(out, kept.identity)) {
    // Its second name keeps it. One that cannot go is swapped back, the row
    // failed: the old file would else stand under the row's name.
    const Status removed = services.DeleteIfUnchanged(m_parts.folder, row.name, IdentityOf(out));
    if (removed.Ok() || !services.ExchangeNames(m_parts.folder, row.name, held, row.name).Ok())
      return Status{};
    return removed;
  }
  // Saved there after the look: swapped back, the row fails. Where that fails
  // too, both files stand, the row's in its index folder.
  if (services.ExchangeNames(m_parts.folder, row.name, held, row.name).Ok() || !MovedInto(seen, row.name))
    return Status{EEXIST};
  return Status{};
}

// Whether the held index folder's name holds the row's file as looked at.
bool DirectMoveStep::MovedInto(const FileIdentity& seen, const std::string& target) const {
  struct stat st {};
  return seen.inode != 0 && m_parts.services.LookAt(m_parts.indexFolders.Held(), target, st).Ok() &&
         IsSameFile(st, seen);
}

ReplacedFileKeeper* DirectMoveStep::Keeper() {
  if (!m_keeperSought) {
    m_keeperSought = true;
    RunWithoutThrow(
        [&] {
          std::string folder = m_parts.recorder.Folder();
          if (folder.empty()) m_keeperStatus = m_parts.services.PathOf(m_parts.folder, folder);
          if (!m_keeperStatus.Ok()) return;
          const std::optional<KeepPlaces>& places = m_parts.input.keepPlaces;
          m_keeper.emplace(m_parts.services, places ? *places : KeepPlacesFromEnvironment(m_started), folder,
                           &m_parts.folder);
        },
        [&](int error) { m_keeperStatus = Status{error}; });
  }
  return m_keeper ? &*m_keeper : nullptr;
}

void DirectMoveStep::ReportKept(SortRunOutcome& outcome) const {
  if (!m_keeper) return;
  outcome.keptAside = m_keeper->KeptInBackup();
  outcome.keptInTrash = m_keeper->KeptInTrash();
  if (outcome.keptAside != 0) outcome.backupFolder = m_keeper->BackupFolder();
}

void DirectMoveStep::Fail(const RunRow& row, Status status, FailedStep step, bool untouched) {
  LeftToUndo(row, status, untouched);
  m_parts.reporter.MoveFailed(row, status, step);
}

// A row that failed: the journal says so when its file surely did not
// move; else undo looks for it, and the summary counts it.
void DirectMoveStep::LeftToUndo(const RunRow& row, Status status, bool unmoved) {
  if (unmoved) {
    m_parts.recorder.Failed(row.planned, status.Errno());
  } else {
    m_parts.recorder.Moved();
  }
}

// Undo takes back only the file the plan holds, so a row moves only while
// its name still holds that file: one gone since the list (another run
// sorted it first) or changed since (appended, touched, saved over by an
// editor) stays where it is, and its row says why. Looked at before the
// move, a missing file surely did not move. seen: the file about to move,
// as looked at (none without a journal: nothing is taken back then).
Status DirectMoveStep::StillAsPlanned(const RunRow& row, FileIdentity& seen) {
  if (!m_parts.recorder.IsOn()) return Status{};
  struct stat st {};
  if (const Status looked = m_parts.services.LookAt(m_parts.folder, row.name, st); !looked.Ok()) {
    return looked;
  }
  seen = IdentityOf(st);
  if (PlannedNoFile(row)) return Status{ESTALE};
  FileIdentity listed;
  if (m_parts.list.ReadIdentity(row.number, listed) && !IsUnchanged(st, listed)) return Status{ESTALE};
  return Status{};
}

// A move that said ENOENT although its file was there just before: sent
// again after its reply was lost, it found its own work done, when the
// index folder holds that file and the name no longer does.
bool DirectMoveStep::MovedAllTheSame(const RunRow& row, const FileIdentity& seen, const std::string& target) {
  if (seen.inode == 0) return false;
  struct stat st {};
  if (m_parts.services.LookAt(m_parts.folder, row.name, st).Errno() != ENOENT) return false;
  return m_parts.services.LookAt(m_parts.indexFolders.Held(), target, st).Ok() && IsSameFile(st, seen);
}

// After a move said it failed: whether the file may have moved all the same.
bool DirectMoveStep::MayHaveMoved(const RunRow& row) {
  if (!m_parts.recorder.IsOn()) return false;
  // Planned as no file, it is nothing undo could take.
  if (PlannedNoFile(row)) return false;
  struct stat st {};
  FileIdentity planned;
  return !m_parts.services.LookAt(m_parts.folder, row.name, st).Ok() ||
         (m_parts.list.ReadIdentity(row.number, planned) && !IsSameFile(st, planned));
}

bool DirectMoveStep::PlannedNoFile(const RunRow& row) const {
  const auto planned = static_cast<size_t>(row.planned);
  return planned < m_plannedNoFile.size() && m_plannedNoFile[planned];
}

}  // namespace zentabi
