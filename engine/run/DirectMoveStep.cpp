#include "run/DirectMoveStep.h"

#include <cerrno>
#include <string>

#include "plan/PlanFlags.h"
#include "run/RunWithoutThrow.h"
#include "run/Texts.h"

namespace zentabi {

DirectMoveStep::DirectMoveStep(const RunParts& parts) : m_parts(parts) {
  // A rename cannot cross into another file system mounted there.
  m_parts.indexFolders.RefuseOtherFileSystems(true);
}

bool DirectMoveStep::BeginJournal(const struct timespec& started) {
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
  m_plannedNoFile.assign(static_cast<size_t>(count), false);
  std::string name;
  std::string indexFolder;
  for (int32_t number = 0; number < count; ++number) {
    FileIdentity identity;
    if (!m_parts.list.ReadPlannedRow(number, name, indexFolder, identity)) {
      struct stat st {};
      identity = m_parts.services.LookAt(m_parts.folder, name, st).Ok() ? IdentityOf(st) : FileIdentity{};
    }
    m_parts.recorder.Plan(name, indexFolder, identity);
    if (identity.inode == 0) m_plannedNoFile[static_cast<size_t>(number)] = true;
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
  if (status.Errno() == ENOENT && MovedAllTheSame(row, seen)) status = Status{};
  if (!status.Ok()) {
    // Said failed only while its name still holds it: a move whose answer
    // was lost after it took effect stays for undo to find.
    Fail(row, status, FailedStep::kMove, !MayHaveMoved(row));
    return;
  }
  m_parts.recorder.Moved();
  m_parts.reporter.Succeeded(row);
}

void DirectMoveStep::Fail(const RunRow& row, Status status, FailedStep step, bool untouched) {
  LeftToUndo(row, status, untouched);
  m_parts.reporter.MoveFailed(row, status, step);
}

// A row that failed: the journal says so when its file surely did not
// move; else undo looks for it, and the summary counts it.
void DirectMoveStep::LeftToUndo(const RunRow& row, Status status, bool unmoved) {
  if (unmoved) {
    m_parts.recorder.Failed(row.number, status.Errno());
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
bool DirectMoveStep::MovedAllTheSame(const RunRow& row, const FileIdentity& seen) {
  if (seen.inode == 0) return false;
  struct stat st {};
  if (m_parts.services.LookAt(m_parts.folder, row.name, st).Errno() != ENOENT) return false;
  return m_parts.services.LookAt(m_parts.indexFolders.Held(), row.name, st).Ok() && IsSameFile(st, seen);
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
  const auto number = static_cast<size_t>(row.number);
  return number < m_plannedNoFile.size() && m_plannedNoFile[number];
}

}  // namespace zentabi
