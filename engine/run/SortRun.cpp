#include "run/SortRun.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "files/FileClocks.h"
#include "log/RunLog.h"
#include "run/CopyThenDeleteStep.h"
#include "run/DirectMoveStep.h"
#include "run/IndexFolders.h"
#include "run/MoveStep.h"
#include "run/RowLog.h"
#include "run/RowOutcomeReporter.h"
#include "run/RowsGoing.h"
#include "run/RunEnd.h"
#include "run/RunRecorder.h"
#include "run/RunRow.h"
#include "run/RunWithoutThrow.h"
#include "run/Texts.h"

namespace zentabi {

namespace {

// The loop over the rows; one object per run, on the worker thread. What the
// two move methods do differently is left to the run's MoveStep. Every row
// is reported (counted, its Result cell set, logged) exactly once, even when
// a step throws: the row then fails with the errno the exception stands for.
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
        m_reporter(list, view, m_log, input.options),
        m_recorder(services, view, codePage),
        m_indexFolders(services, view, m_recorder, m_folder),
        m_step(MakeStep()) {}

  SortRunOutcome Run() {
    RunWithoutThrow([&] { m_folderStatus = m_services.OpenFolder(m_input.folder, m_folder); },
                    [&](int error) { m_folderStatus = Status{error}; });
    if (const Status locked = m_folder.IsOpen() ? m_services.LockFolder(m_folder) : Status{}; !locked.Ok()) {
      // Held by another, or not to be claimed for a cause: either way another
      // Zentabi could be at work there.
      RunWithoutThrow(
          [&] {
            if (locked.Errno() == EBUSY) {
              m_view.ShowMessage(texts::kFolderInUse);
            } else {
              m_view.ShowFileFailure(texts::kFolderNotClaimed, m_codePage.ToUtf8(m_input.folder),
                                     locked.Errno());
            }
          },
          IgnoreError);
      SortRunOutcome refused;
      refused.refused = true;
      return refused;
    }
    // Rows the user left out are not in the plan at all.
    m_going.Read(m_list, m_input.fileCount, m_input.options.moveMethod == kCopyThenDelete);
    // Nothing can move out of a folder that did not open, nor in a run of no
    // rows: no journal to keep, and none of the older ones pruned for it.
    // No file moves that its journal could not take back.
    if (m_folder.IsOpen() && m_going.Count() > 0 && !m_step->BeginJournal(WallClockNow())) {
      return JournalRefused();
    }
    if (m_input.options.saveLog) m_log.Start(m_input.folder);

    int32_t rowsReached = 0;
    int32_t planned = -1;
    for (int32_t number = 0; number < m_input.fileCount; ++number) {
      // Told as left out whether or not the run stopped: the user chose it.
      if (m_going.LeftOut(number)) {
        m_reporter.LeftOut(number);
        continue;
      }
      ++planned;
      if (Stopped()) continue;
      rowsReached = planned + 1;
      RunRow row;
      row.number = number;
      row.planned = planned;
      RunWithoutThrow([&] { SortRow(row); }, [&](int error) { RowThrew(row, Status{error}); });
    }
    m_step->FinishWaiting();
    const bool stopped = Stopped();
    RunWithoutThrow(
        [&] {
          m_recorder.Finish(stopped ? JournalEnd::kAborted : JournalEnd::kFinished,
                            m_step->RowsToRecord(rowsReached));
        },
        IgnoreError);

    SortRunOutcome outcome;
    outcome.failures = m_reporter.Failures();
    outcome.moved = m_reporter.Moved();
    outcome.leftOut = m_going.LeftOutCount();
    outcome.logFailed = m_log.Failed();
    outcome.journalFailed = m_recorder.Failed();
    m_step->ReportKept(outcome);
    ShowEndNotices(m_view, texts::kSomeMovesFailed, outcome.failures, m_input.options, m_log.Path(),
                   outcome.keptAside, m_codePage.ToUtf8(outcome.backupFolder));
    return outcome;
  }

 private:
  std::unique_ptr<MoveStep> MakeStep() {
    const RunParts parts{m_input,    m_list,     m_services,     m_folder, m_log,
                         m_reporter, m_recorder, m_indexFolders, m_going};
    if (m_input.options.moveMethod == kCopyThenDelete) return std::make_unique<CopyThenDeleteStep>(parts);
    return std::make_unique<DirectMoveStep>(parts);
  }

  // The user aborted, or the method can start no further row.
  bool Stopped() const { return (m_input.abort && m_input.abort->load() != 0) || m_step->Stopped(); }

  // The journal could not be started: it is deleted, the user is shown why,
  // and no row is touched or reported.
  SortRunOutcome JournalRefused() {
    RunWithoutThrow([&] { m_recorder.Withdraw(); }, IgnoreError);
    RunWithoutThrow(
        [&] {
          m_view.ShowFileFailure(texts::kJournalCannotBegin, m_recorder.PathText(),
                                 m_recorder.Error().Errno());
        },
        IgnoreError);
    SortRunOutcome refused;
    refused.refused = true;
    refused.journalFailed = true;
    return refused;
  }

  void SortRow(RunRow& row) {
    row.name = m_list.ReadCell(row.number, kColumnName);
    m_view.SetCurrentFile(row.name);
    row.indexFolder = m_list.ReadCell(row.number, kColumnIndexFolder);
    row.clash =
        ResolvedClash(m_list.ReadChoice(row.number).clash, m_input.options.moveMethod == kCopyThenDelete);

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
      if (const Status goes = CheckMovable(row); !goes.Ok()) {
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
    m_step->MoveRow(row);
  }

  // A step threw before its row was reported (reporting never throws): the
  // row fails as its method fails it, after the rows still waiting before it.
  // Whether its file moved is not known, so the journal does not record it
  // as failed, and undo looks at the disk.
  void RowThrew(const RunRow& row, Status status) { RowFailed(row, status, m_step->OwnFailure(), false); }

  // Fails a row before its file is touched, as its method fails.
  void RowFailed(const RunRow& row, Status status, FailedStep step, bool untouched = true) {
    m_step->Fail(row, status, step, untouched);
  }

  // What the method cannot do with the row's file as it stands now; a name
  // that cannot be looked at is left to the method to fail.
  Status CheckMovable(const RunRow& row) {
    struct stat st {};
    if (!IsEntryName(row.name) || !m_services.LookAt(m_folder, row.name, st).Ok()) return Status{};
    return m_step->CheckMovable(st);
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
  RowOutcomeReporter m_reporter;
  RunRecorder m_recorder;
  IndexFolders m_indexFolders;
  RowsGoing m_going;
  std::unique_ptr<MoveStep> m_step;  // the move method's own steps
};

}  // namespace

SortRunOutcome RunSort(const SortRunInput& input, PlanList& list, ProgressView& view,
                       const FileServices& services, const CodePage& codePage) {
  return SortRunner(input, list, view, services, codePage).Run();
}

}  // namespace zentabi
