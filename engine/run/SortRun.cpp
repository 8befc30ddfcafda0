#include "run/SortRun.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "files/FileClocks.h"
#include "log/RunLog.h"
#include "plan/PlanFlags.h"
#include "run/Contained.h"
#include "run/CopyCommit.h"
#include "run/IndexFolders.h"
#include "run/RowLog.h"
#include "run/RowTeller.h"
#include "run/RunEnd.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"
#include "run/Texts.h"
#include "run/WaitingDeletes.h"

namespace zentabi {

namespace {

bool IsOutOfRoom(FsStatus status) {
  return status.error == ENOSPC || status.error == EDQUOT;
}

// Walks the rows; one object per run, on the worker thread. Every row is
// told (counted, its Result cell set, logged) exactly once, even when a step
// throws: the row then fails with the errno the exception stands for.
class SortRunner {
 public:
  SortRunner(const SortRunInput& input, PlanList& list, ProgressView& view, const FileServices& services,
             const CodePage& codePage)
      : m_input(input),
        m_list(list),
        m_view(view),
        m_services(services),
        m_codePage(codePage),
        m_log(services, input.logPath, codePage, view, input.logFallback),
        m_teller(list, view, m_log, input.options),
        m_recorder(services, view, codePage),
        m_indexFolders(services, view, m_recorder, m_folder),
        m_deletes(services, m_folder, m_indexFolders, m_recorder, m_teller),
        m_copies(services, m_folder, m_recorder, m_indexFolders, input.abort) {
    // A direct move cannot cross into another file system mounted there.
    m_indexFolders.RefuseOtherFileSystems(!input.options.CopyThenDelete());
  }

  SortRunOutcome Run() {
    Contained([&] { m_folderStatus = m_services.OpenFolder(m_input.folder, m_folder); },
              [&](int error) { m_folderStatus = FsStatus{error}; });
    if (const FsStatus locked = m_folder.IsOpen() ? m_services.LockFolder(m_folder) : FsStatus{};
        !locked.Ok()) {
      // Held by another, or not to be claimed for a cause: either way another
      // Zentabi could be at work there.
      Contained(
          [&] {
            if (locked.error == EBUSY) {
              m_view.ShowMessage(texts::kFolderInUse);
            } else {
              m_view.ShowFileFailure(texts::kFolderNotClaimed, m_codePage.ToUtf8(m_input.folder),
                                     locked.error);
            }
          },
          Dropped);
      SortRunOutcome refused;
      refused.refused = true;
      return refused;
    }
    // Nothing can move out of a folder that did not open, nor in a run of no
    // rows: no journal to keep, and none of the older ones pruned for it.
    // No file moves that its journal could not take back.
    if (m_folder.IsOpen() && m_input.fileCount > 0 && !StartJournal()) return JournalRefused();
    if (m_input.options.SaveLog()) m_log.Start(m_input.folder);

    int32_t rowsCome = 0;
    for (int32_t number = 0; number < m_input.fileCount; ++number) {
      if (Aborted() || JournalStopped()) continue;
      rowsCome = number + 1;
      RunRow row;
      row.number = number;
      Contained([&] { SortRow(row); }, [&](int error) { RowThrew(row, FsStatus{error}); });
    }
    m_deletes.Finish();
    const bool aborted = Aborted() || JournalStopped();
    Contained(
        [&] {
          m_recorder.Finish(aborted ? JournalEnd::kAborted : JournalEnd::kFinished,
                            m_input.options.CopyThenDelete() ? -1 : rowsCome);
        },
        Dropped);

    SortRunOutcome outcome;
    outcome.failures = m_teller.Failures();
    outcome.moved = m_teller.Moved();
    outcome.logFailed = m_log.Failed();
    outcome.journalFailed = m_recorder.Failed();
    outcome.keptAside = m_copies.KeptInBackup();
    outcome.keptInTrash = m_copies.KeptInTrash();
    if (outcome.keptAside != 0) outcome.backupFolder = m_copies.BackupFolder();
    TellTheEnd(m_view, texts::kSomeMovesFailed, outcome.failures, m_input.options, m_log.Path(),
               outcome.keptAside, m_codePage.ToUtf8(outcome.backupFolder));
    return outcome;
  }

 private:
  bool Aborted() const { return m_input.abort && m_input.abort->load() != 0; }
  // Copy then delete writes each row's record as it goes: once the journal
  // breaks, no further row starts (the one in hand deletes its source only
  // once its record is lasting).
  bool JournalStopped() const { return m_input.options.CopyThenDelete() && m_recorder.Failed(); }

  // The journal could not be begun: it goes, the user hears why, and no row
  // is touched nor told.
  SortRunOutcome JournalRefused() {
    Contained([&] { m_recorder.Withdraw(); }, Dropped);
    Contained(
        [&] {
          m_view.ShowFileFailure(texts::kJournalCannotBegin, m_recorder.PathText(), m_recorder.Error());
        },
        Dropped);
    SortRunOutcome refused;
    refused.refused = true;
    refused.journalFailed = true;
    return refused;
  }

  void SortRow(RunRow& row) {
    row.name = m_list.ReadCell(row.number, kColumnName);
    m_view.SetCurrentFile(row.name);
    row.indexFolder = m_list.ReadCell(row.number, kColumnIndexFolder);

    if (!m_folder.IsOpen()) {
      RowFailed(row, m_folderStatus, FailedStep::kFolder);
      return;
    }
    // The log stays where the run writes it, even when the folder holds it.
    if (IsLogEntry(m_services, m_log.Path(), m_folder.Fd(), {}, row.name)) {
      RowFailed(row, FsStatus{EBUSY}, FailedStep::kRunLog);
      return;
    }
    // Nothing is made for a row that cannot go. Looked at only when its
    // index folder is not held yet: once a folder, never once a row.
    if (!m_indexFolders.Holds(row.indexFolder)) {
      if (const FsStatus goes = MayGo(row); !goes.Ok()) {
        RowFailed(row, goes, m_input.options.CopyThenDelete() ? FailedStep::kCopy : FailedStep::kMove);
        return;
      }
    }
    const FsStatus opened = OpenIndexFolder(row.indexFolder);
    if (!opened.Ok()) {
      RowFailed(row, opened,
                m_indexFolders.NotOwn() ? FailedStep::kIndexFolderNotOwn : FailedStep::kIndexFolder);
      return;
    }

    if (m_input.options.CopyThenDelete()) {
      // Nor does a copy take the log's place, where the program was started
      // from this index folder: the log would go to the trash mid-run.
      if (IsLogEntry(m_services, m_log.Path(), m_indexFolders.Held().Fd(), {}, row.name)) {
        RowFailed(row, FsStatus{EBUSY}, FailedStep::kRunLog);
        return;
      }
      CopyThenDelete(row);
    } else {
      MoveDirectly(row);
    }
  }

  // Whether the journal (when the run keeps one) was begun: its header, and
  // for a direct move its whole plan, lasting.
  bool StartJournal() {
    const struct timespec started = WallClockNow();
    const bool ahead = !m_input.options.CopyThenDelete();
    // A plan written ahead names no folder the run did not make.
    m_indexFolders.RecordFolders(!ahead);
    Contained(
        [&] {
          m_recorder.Start(m_input.journalFolder, m_folder, m_input.options.nMoveMethod,
                           m_input.options.indexStyle, m_input.fileCount, started, ahead);
          if (ahead) WritePlan();
        },
        // A plan cut short holds only some of the rows: the run does not start.
        [&](int error) { m_recorder.Broke(error); });
    if (m_recorder.Failed()) return false;
    m_recorder.TellFailuresAs(m_input.options.CopyThenDelete() ? texts::kJournalBrokeRunStopped
                                                               : texts::kJournalWriteFailed);
    if (m_input.options.CopyThenDelete()) m_copies.StartKeeping(m_input.keepPlaces, started);
    return true;
  }

  // Every row as the scan saw its file, lasting before the first one moves.
  // A list that kept nothing of the scan leaves each file to be looked at
  // here; one that cannot be is planned as no file, which undo never takes.
  void WritePlan() {
    if (!m_recorder.IsOn()) return;
    m_plannedNoFile.assign(static_cast<size_t>(m_input.fileCount), false);
    std::string name;
    std::string indexFolder;
    for (int32_t number = 0; number < m_input.fileCount; ++number) {
      FileIdentity identity;
      if (!m_list.ReadPlannedRow(number, name, indexFolder, identity)) {
        struct stat st {};
        identity = m_services.LookAt(m_folder, name, st).Ok() ? IdentityOf(st) : FileIdentity{};
      }
      m_recorder.Plan(name, indexFolder, identity);
      if (identity.inode == 0) m_plannedNoFile[static_cast<size_t>(number)] = true;
    }
    m_recorder.Seal();
  }

  // A row whose step threw has not been told yet (telling never throws); it
  // fails as its method fails, after the waiting rows before it.
  // Whether its file moved is not known: the journal is not told, and undo
  // looks.
  void RowThrew(const RunRow& row, FsStatus status) {
    RowFailed(row, status, m_input.options.CopyThenDelete() ? FailedStep::kCopy : FailedStep::kMove, false);
  }

  // Fails a row before its file is touched, as its method fails.
  void RowFailed(const RunRow& row, FsStatus status, FailedStep step, bool untouched = true) {
    m_deletes.Finish();
    if (m_input.options.CopyThenDelete()) {
      m_teller.CopyFailed(row, status, step);
    } else {
      LeftToUndo(row, status, untouched);
      m_teller.MoveFailed(row, status, step);
    }
  }

  // What the method cannot do with the row's file, as it stands now: copy a
  // folder, a FIFO, a socket or a device node; move another user's file out
  // of a sticky folder. The rest is left to the method.
  FsStatus MayGo(const RunRow& row) {
    struct stat st {};
    if (!IsEntryName(row.name) || !m_services.LookAt(m_folder, row.name, st).Ok()) return FsStatus{};
    if (m_input.options.CopyThenDelete()) {
      if (S_ISDIR(st.st_mode)) return FsStatus{EISDIR};
      return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? FsStatus{} : FsStatus{EINVAL};
    }
    const struct stat* chosen = m_indexFolders.ChosenFolder();
    if (chosen != nullptr && StickyKeeps(*chosen, st.st_uid, m_indexFolders.User())) return FsStatus{EPERM};
    return FsStatus{};
  }

  // Makes the index folder as designed and holds it open, without following links.
  FsStatus OpenIndexFolder(const std::string& indexFolder) {
    // Refused before creating, so that "." or ".." raises no folder notice.
    if (!IsEntryName(indexFolder)) return FsStatus{EINVAL};
    const FsStatus created = m_indexFolders.Make(indexFolder);
    if (!created.Ok() && m_indexFolders.Holds(indexFolder)) return FsStatus{};
    m_deletes.Finish();  // the waiting copies are in the folder about to be let go
    return m_indexFolders.Open(indexFolder, created);
  }

  void CopyThenDelete(const RunRow& row) {
    // The journal broke while this row's index folder was readied: like the
    // rows after it, this one is not begun, nor told.
    if (JournalStopped()) return;
    FileIdentity copied;
    FileIdentity placed;
    FsStatus status = m_copies.Copy(row, copied, placed);
    if (IsOutOfRoom(status) && !m_deletes.Empty()) {
      // One by one, the waiting sources would be gone by now and their room
      // free again: let them go, then try once more.
      m_deletes.Finish();
      status = m_copies.Copy(row, copied, placed);
    }
    // An abort stopped the copy: like the rows after it, this one is not told.
    if (status.error == ECANCELED && Aborted()) return;
    if (!status.Ok()) {
      // Rows are told in their order: the waiting ones go first.
      m_deletes.Finish();
      m_teller.CopyFailed(row, status);
      return;
    }
    m_deletes.Add(row, copied, placed, m_copies.KeptAside());
  }

  // The plan already holds the row: the move costs the journal nothing.
  void MoveDirectly(const RunRow& row) {
    FileIdentity seen;
    if (const FsStatus looked = StillAsPlanned(row, seen); !looked.Ok()) {
      LeftToUndo(row, looked, true);
      m_teller.MoveFailed(row, looked, looked.error == ESTALE ? FailedStep::kChanged : FailedStep::kMove);
      return;
    }
    FsStatus status = m_services.MoveNoReplace(m_folder, row.name, m_indexFolders.Held());
    if (status.error == ENOENT && MovedAllTheSame(row, seen)) status = FsStatus{};
    if (!status.Ok()) {
      // Said failed only while its name still holds it: a move whose answer
      // was lost after it took effect stays for undo to find.
      LeftToUndo(row, status, !MayHaveMoved(row));
      m_teller.MoveFailed(row, status);
      return;
    }
    m_recorder.Moved();
    m_teller.Succeeded(row);
  }

  // A row that failed: the journal says so when its file surely did not
  // move; else undo looks for it, and the summary counts it.
  void LeftToUndo(const RunRow& row, FsStatus status, bool unmoved) {
    if (unmoved) {
      m_recorder.Failed(row.number, status.error);
    } else {
      m_recorder.Moved();
    }
  }

  // Undo takes back only the file the plan holds, so a row moves only while
  // its name still holds that file: one gone since the list (another run
  // sorted it first) or changed since (appended, touched, saved over by an
  // editor) stays where it is, and its row says why. Looked at before the
  // move, a missing file surely did not move. seen: the file about to move,
  // as looked at (none without a journal: nothing is taken back then).
  FsStatus StillAsPlanned(const RunRow& row, FileIdentity& seen) {
    if (!m_recorder.IsOn()) return FsStatus{};
    struct stat st {};
    if (const FsStatus looked = m_services.LookAt(m_folder, row.name, st); !looked.Ok()) return looked;
    seen = IdentityOf(st);
    const auto number = static_cast<size_t>(row.number);
    if (number < m_plannedNoFile.size() && m_plannedNoFile[number]) return FsStatus{ESTALE};
    FileIdentity listed;
    if (m_list.ReadIdentity(row.number, listed) && !IsUnchanged(st, listed)) return FsStatus{ESTALE};
    return FsStatus{};
  }

  // A move that said ENOENT although its file was there just before: sent
  // again after its reply was lost, it found its own work done, when the
  // index folder holds that file and the name no longer does.
  bool MovedAllTheSame(const RunRow& row, const FileIdentity& seen) {
    if (seen.inode == 0) return false;
    struct stat st {};
    if (m_services.LookAt(m_folder, row.name, st).error != ENOENT) return false;
    return m_services.LookAt(m_indexFolders.Held(), row.name, st).Ok() && IsSameFile(st, seen);
  }

  // After a move said it failed: whether the file may have moved all the same.
  bool MayHaveMoved(const RunRow& row) {
    if (!m_recorder.IsOn()) return false;
    // Planned as no file, it is nothing undo could take.
    const auto number = static_cast<size_t>(row.number);
    if (number < m_plannedNoFile.size() && m_plannedNoFile[number]) return false;
    struct stat st {};
    FileIdentity planned;
    return !m_services.LookAt(m_folder, row.name, st).Ok() ||
           (m_list.ReadIdentity(row.number, planned) && !IsSameFile(st, planned));
  }

  const SortRunInput& m_input;
  PlanList& m_list;
  ProgressView& m_view;
  const FileServices& m_services;
  const CodePage& m_codePage;
  FolderHandle m_folder;
  FsStatus m_folderStatus;
  RowLog m_log;
  RowTeller m_teller;
  RunRecorder m_recorder;
  IndexFolders m_indexFolders;
  WaitingDeletes m_deletes;
  CopyCommit m_copies;
  std::vector<bool> m_plannedNoFile;  // by row: planned with no file to take back
};

}  // namespace

SortRunOutcome RunSort(const SortRunInput& input, PlanList& list, ProgressView& view,
                       const FileServices& services, const CodePage& codePage) {
  return SortRunner(input, list, view, services, codePage).Run();
}

}  // namespace zentabi
