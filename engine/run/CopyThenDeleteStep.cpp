#include "run/CopyThenDeleteStep.h"

#include <cerrno>

#include "log/RunLog.h"
#include "run/RunWithoutThrow.h"
#include "run/Texts.h"

namespace zentabi {

namespace {

bool IsOutOfRoom(Status status) {
  return status.Errno() == ENOSPC || status.Errno() == EDQUOT;
}

}  // namespace

CopyThenDeleteStep::CopyThenDeleteStep(const RunParts& parts)
    : m_parts(parts),
      m_deletes(parts.services, parts.folder, parts.indexFolders, parts.recorder, parts.reporter),
      m_copies(parts.services, parts.folder, parts.recorder, parts.indexFolders, parts.input.abort) {
  // A copy reaches an index folder on another file system as well.
  m_parts.indexFolders.RefuseOtherFileSystems(false);
}

bool CopyThenDeleteStep::BeginJournal(const struct timespec& started) {
  // Each copy's record names the index folder it went into, as it stood.
  m_parts.indexFolders.RecordFolders(true);
  RunWithoutThrow([&] { StartRunJournal(m_parts, started, false); },
                  [&](int error) { m_parts.recorder.NoteWriteError(error); });
  if (m_parts.recorder.Failed()) return false;
  m_parts.recorder.ShowFailuresAs(texts::kJournalBrokeRunStopped);
  m_copies.StartKeeping(m_parts.input.keepPlaces, started);
  return true;
}

// Only a regular file or a link can be copied: not a folder, a FIFO, a
// socket or a device node.
Status CopyThenDeleteStep::CheckMovable(const struct stat& st) const {
  if (S_ISDIR(st.st_mode)) return Status{EISDIR};
  return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? Status{} : Status{EINVAL};
}

void CopyThenDeleteStep::MoveRow(const RunRow& row) {
  // Nor does a copy take the log's place, where the program was started
  // from this index folder: the log would go to the trash mid-run.
  if (IsLogEntry(m_parts.services, m_parts.log.Path(), m_parts.indexFolders.Held().Fd(), {}, row.name)) {
    Fail(row, Status{EBUSY}, FailedStep::kRunLog, true);
    return;
  }
  // A journal write failed while this row's index folder was made ready:
  // like the rows after it, this one is neither begun nor reported.
  if (Stopped()) return;
  // Left where its name is taken, as a direct move leaves it: not copied.
  if (row.clash == ClashChoice::kLeave) {
    struct stat st {};
    if (const Status looked = m_parts.services.LookAt(m_parts.indexFolders.Held(), row.name, st);
        looked.Errno() != ENOENT) {
      m_deletes.Finish();
      m_parts.reporter.MoveFailed(row, looked.Ok() ? Status{EEXIST} : looked, FailedStep::kMove);
      return;
    }
  }
  FileIdentity copied;
  FileIdentity placed;
  Status status = m_copies.Copy(row, copied, placed);
  if (IsOutOfRoom(status) && !m_deletes.Empty()) {
    // One by one, the waiting sources would be gone by now and their room
    // free again: let them go, then try once more.
    m_deletes.Finish();
    status = m_copies.Copy(row, copied, placed);
  }
  // An abort stopped the copy: like the rows after it, this one is not
  // reported.
  const std::atomic<int16_t>* abort = m_parts.input.abort;
  if (status.Errno() == ECANCELED && abort != nullptr && abort->load() != 0) return;
  if (!status.Ok()) {
    Fail(row, status, FailedStep::kCopy, true);
    return;
  }
  if (m_copies.PlacedAs().empty()) {
    m_deletes.Add(row, copied, placed, m_copies.KeptAside());
    return;
  }
  RunRow beside = row;
  beside.placedAs = m_copies.PlacedAs();
  m_deletes.Add(beside, copied, placed, m_copies.KeptAside());
}

void CopyThenDeleteStep::Fail(const RunRow& row, Status status, FailedStep step, bool) {
  // Rows are reported in their order: the waiting ones go first.
  m_deletes.Finish();
  m_parts.reporter.CopyFailed(row, status, step);
}

void CopyThenDeleteStep::ReportKept(SortRunOutcome& outcome) const {
  outcome.keptAside = m_copies.KeptInBackup();
  outcome.keptInTrash = m_copies.KeptInTrash();
  if (outcome.keptAside != 0) outcome.backupFolder = m_copies.BackupFolder();
}

}  // namespace zentabi
