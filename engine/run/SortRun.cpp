#include "run/SortRun.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>

#include "files/FileClocks.h"
#include "log/RunLog.h"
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
        m_log(services, input.logPath, codePage, view),
        m_teller(list, view, m_log, input.options),
        m_recorder(services, view, codePage),
        m_indexFolders(services, view, m_recorder, m_folder),
        m_deletes(services, m_folder, m_indexFolders, m_teller),
        m_copies(services, m_folder, m_recorder, m_indexFolders, input.abort) {}

  SortRunOutcome Run() {
    if (m_input.options.SaveLog()) m_log.Start(m_input.folder);
    Contained([&] { m_folderStatus = m_services.OpenFolder(m_input.folder, m_folder); },
              [&](int error) { m_folderStatus = FsStatus{error}; });
    // Nothing can move out of a folder that did not open: no journal to keep.
    if (m_folder.IsOpen()) StartJournal();

    for (int32_t number = 0; number < m_input.fileCount; ++number) {
      if (Aborted()) continue;
      RunRow row;
      row.number = number;
      Contained([&] { SortRow(row); }, [&](int error) { RowThrew(row, FsStatus{error}); });
    }
    m_deletes.Finish();
    const bool aborted = Aborted();
    Contained([&] { m_recorder.Finish(aborted ? JournalEnd::kAborted : JournalEnd::kFinished); }, Dropped);

    SortRunOutcome outcome;
    outcome.failures = m_teller.Failures();
    outcome.moved = m_teller.Moved();
    outcome.logFailed = m_log.Failed();
    outcome.journalFailed = m_recorder.Failed();
    TellTheEnd(m_view, texts::kSomeMovesFailed, outcome.failures, m_input.options, m_log.Path());
    return outcome;
  }

 private:
  bool Aborted() const { return m_input.abort && m_input.abort->load() != 0; }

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
    const FsStatus opened = OpenIndexFolder(row.indexFolder);
    if (!opened.Ok()) {
      RowFailed(row, opened, FailedStep::kIndexFolder);
      return;
    }

    if (m_input.options.CopyThenDelete()) {
      CopyThenDelete(row);
    } else {
      MoveDirectly(row);
    }
  }

  void StartJournal() {
    const struct timespec started = WallClockNow();
    Contained(
        [&] {
          m_recorder.Start(m_input.journalFolder, m_folder, m_input.options.nMoveMethod, m_input.fileCount,
                           started);
        },
        Dropped);
    if (m_input.options.CopyThenDelete()) m_copies.StartKeeping(m_input.keepPlaces, started);
  }

  // A row whose step threw has not been told yet (telling never throws); it
  // fails as its method fails, after the waiting rows before it.
  void RowThrew(const RunRow& row, FsStatus status) {
    RowFailed(row, status, m_input.options.CopyThenDelete() ? FailedStep::kCopy : FailedStep::kMove);
  }

  // Fails a row before its file is touched, as its method fails.
  void RowFailed(const RunRow& row, FsStatus status, FailedStep step) {
    m_deletes.Finish();
    if (m_input.options.CopyThenDelete()) {
      m_teller.CopyFailed(row, status, step);
    } else {
      m_teller.MoveFailed(row, status, step);
    }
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
    FileIdentity copied;
    FsStatus status = m_copies.Copy(row, copied);
    if (IsOutOfRoom(status) && !m_deletes.Empty()) {
      // One by one, the waiting sources would be gone by now and their room
      // free again: let them go, then try once more.
      m_deletes.Finish();
      status = m_copies.Copy(row, copied);
    }
    // An abort stopped the copy: like the rows after it, this one is not told.
    if (status.error == ECANCELED && Aborted()) return;
    if (!status.Ok()) {
      // Rows are told in their order: the waiting ones go first.
      m_deletes.Finish();
      m_teller.CopyFailed(row, status);
      return;
    }
    m_deletes.Add(row, copied);
  }

  void MoveDirectly(const RunRow& row) {
    // Written before the move: a run killed between the two leaves a record
    // of a file that did not move, which undo finds at its name; the other
    // way round a moved file would have none.
    int64_t sequence = -1;
    struct stat source {};
    if (m_recorder.IsOn() && m_services.LookAt(m_folder, row.name, source).Ok()) {
      JournalRecord record = m_indexFolders.RecordOf(row, IdentityOf(source), IdentityOf(source));
      sequence = m_recorder.Record(record);
    }
    const FsStatus status = m_services.MoveNoReplace(m_folder, row.name, m_indexFolders.Held());
    if (!status.Ok()) {
      m_recorder.Cancel(sequence);
      m_teller.MoveFailed(row, status);
      return;
    }
    m_teller.Succeeded(row);
  }

  const SortRunInput& m_input;
  PlanList& m_list;
  ProgressView& m_view;
  const FileServices& m_services;
  FolderHandle m_folder;
  FsStatus m_folderStatus;
  RowLog m_log;
  RowTeller m_teller;
  RunRecorder m_recorder;
  IndexFolders m_indexFolders;
  WaitingDeletes m_deletes;
  CopyCommit m_copies;
};

}  // namespace

SortRunOutcome RunSort(const SortRunInput& input, PlanList& list, ProgressView& view,
                       const FileServices& services, const CodePage& codePage) {
  return SortRunner(input, list, view, services, codePage).Run();
}

}  // namespace zentabi
