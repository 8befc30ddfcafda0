#include "run/SortRun.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "files/FileClocks.h"
#include "log/RunLog.h"
#include "run/Contained.h"
#include "run/CopyThenDeleteStep.h"
#include "run/DirectMoveStep.h"
#include "run/IndexFolders.h"
#include "run/MoveStep.h"
#include "run/RowLog.h"
#include "run/RowTeller.h"
#include "run/RunEnd.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"
#include "run/Texts.h"

namespace zentabi {

namespace {

// Walks the rows; one object per run, on the worker thread. What the two
// move methods do differently is asked of the run's MoveStep. Every row is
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
        m_step(MakeStep()) {}

  SortRunOutcome Run() {
    Contained([&] { m_folderStatus = m_services.OpenFolder(m_input.folder, m_folder); },
              [&](int error) { m_folderStatus = Status{error}; });
    if (const Status locked = m_folder.IsOpen() ? m_services.LockFolder(m_folder) : Status{}; !locked.Ok()) {
      // Held by another, or not to be claimed for a cause: either way another
      // Zentabi could be at work there.
      Contained(
          [&] {
            if (locked.Errno() == EBUSY) {
              m_view.ShowMessage(texts::kFolderInUse);
            } else {
              m_view.ShowFileFailure(texts::kFolderNotClaimed, m_codePage.ToUtf8(m_input.folder),
                                     locked.Errno());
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
    if (m_folder.IsOpen() && m_input.fileCount > 0 && !m_step->BeginJournal(WallClockNow())) {
      return JournalRefused();
    }
    if (m_input.options.SaveLog()) m_log.Start(m_input.folder);

    int32_t rowsReached = 0;
    for (int32_t number = 0; number < m_input.fileCount; ++number) {
      if (Stopped()) continue;
      rowsReached = number + 1;
      RunRow row;
      row.number = number;
      Contained([&] { SortRow(row); }, [&](int error) { RowThrew(row, Status{error}); });
    }
    m_step->FinishWaiting();
    const bool stopped = Stopped();
    Contained(
        [&] {
          m_recorder.Finish(stopped ? JournalEnd::kAborted : JournalEnd::kFinished,
                            m_step->RowsToRecord(rowsReached));
        },
        Dropped);

    SortRunOutcome outcome;
    outcome.failures = m_teller.Failures();
    outcome.moved = m_teller.Moved();
    outcome.logFailed = m_log.Failed();
    outcome.journalFailed = m_recorder.Failed();
    m_step->TellKept(outcome);
    TellTheEnd(m_view, texts::kSomeMovesFailed, outcome.failures, m_input.options, m_log.Path(),
               outcome.keptAside, m_codePage.ToUtf8(outcome.backupFolder));
    return outcome;
  }

 private:
  std::unique_ptr<MoveStep> MakeStep() {
    const RunParts parts{m_input, m_list, m_services, m_folder, m_log, m_teller, m_recorder, m_indexFolders};
    if (m_input.options.CopyThenDelete()) return std::make_unique<CopyThenDeleteStep>(parts);
    return std::make_unique<DirectMoveStep>(parts);
  }

  // The user aborted, or the method can start no further row.
  bool Stopped() const { return (m_input.abort && m_input.abort->load() != 0) || m_step->Stopped(); }

  // The journal could not be begun: it goes, the user hears why, and no row
  // is touched nor told.
  SortRunOutcome JournalRefused() {
    Contained([&] { m_recorder.Withdraw(); }, Dropped);
    Contained(
        [&] {
          m_view.ShowFileFailure(texts::kJournalCannotBegin, m_recorder.PathText(),
                                 m_recorder.Error().Errno());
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
      RowFailed(row, Status{EBUSY}, FailedStep::kRunLog);
      return;
    }
    // No index folder is made for a file that cannot go. Once its folder is
    // held there is nothing to spare, and the method fails such a row itself.
    if (!m_indexFolders.Holds(row.indexFolder)) {
      if (const Status goes = MayGo(row); !goes.Ok()) {
        RowFailed(row, goes, m_step->OwnFailure());
        return;
      }
    }
    const Status opened = OpenIndexFolder(row.indexFolder);
    if (!opened.Ok()) {
      RowFailed(row, opened,
                m_indexFolders.NotOwn() ? FailedStep::kIndexFolderNotOwn : FailedStep::kIndexFolder);
      return;
    }
    m_step->Carry(row);
  }

  // A step threw before its row was told (telling never throws): the row
  // fails as its method fails, after the rows still waiting before it.
  // Whether its file moved is not known, so the journal is not told of it
  // and undo looks at the disk.
  void RowThrew(const RunRow& row, Status status) { RowFailed(row, status, m_step->OwnFailure(), false); }

  // Fails a row before its file is touched, as its method fails.
  void RowFailed(const RunRow& row, Status status, FailedStep step, bool untouched = true) {
    m_step->Fail(row, status, step, untouched);
  }

  // What the method cannot do with the row's file as it stands now; a name
  // that cannot be looked at is left to the method to fail.
  Status MayGo(const RunRow& row) {
    struct stat st {};
    if (!IsEntryName(row.name) || !m_services.LookAt(m_folder, row.name, st).Ok()) return Status{};
    return m_step->MayGo(st);
  }

  // Makes the index folder as designed and holds it open, without following links.
  Status OpenIndexFolder(const std::string& indexFolder) {
    // Refused before creating, so that "." or ".." raises no folder notice.
    if (!IsEntryName(indexFolder)) return Status{EINVAL};
    const Status created = m_indexFolders.Make(indexFolder);
    if (!created.Ok() && m_indexFolders.Holds(indexFolder)) return Status{};
    m_step->FinishWaiting();  // the waiting copies are in the folder about to be let go
    return m_indexFolders.Open(indexFolder, created);
  }

  const SortRunInput& m_input;
  PlanList& m_list;
  ProgressView& m_view;
  const FileServices& m_services;
  const CodePage& m_codePage;
  FolderHandle m_folder;
  Status m_folderStatus;
  RowLog m_log;
  RowTeller m_teller;
  RunRecorder m_recorder;
  IndexFolders m_indexFolders;
  std::unique_ptr<MoveStep> m_step;  // the move method's own steps
};

}  // namespace

SortRunOutcome RunSort(const SortRunInput& input, PlanList& list, ProgressView& view,
                       const FileServices& services, const CodePage& codePage) {
  return SortRunner(input, list, view, services, codePage).Run();
}

}  // namespace zentabi
