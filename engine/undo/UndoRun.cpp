#include "undo/UndoRun.h"

#include <cerrno>
#include <ctime>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/FileClocks.h"
#include "journal/JournalWriter.h"
#include "log/RunLog.h"
#include "run/RowLog.h"
#include "run/RunEnd.h"
#include "run/RunWithoutThrow.h"
#include "run/Texts.h"
#include "undo/IndexFolderRemoval.h"
#include "undo/TemporaryCopyRemoval.h"
#include "undo/UndoRow.h"
#include "undo/UndoWords.h"

namespace zentabi {

namespace {

// One row of the undo: row number and the record it takes back.
struct Row {
  int32_t number = 0;
  const JournalRecord* record = nullptr;
};

// The loop over the records, newest first; one object per undo, on the
// worker thread. Every row is reported (counted, its Result cell set, logged)
// exactly once, even when a step throws.
class UndoRunner {
 public:
  UndoRunner(const UndoInput& input, const JournalStore& store, PlanList& list, ProgressView& view,
             const FileServices& services, const CodePage& codePage)
      : m_input(input),
        m_header(input.journal.header),
        m_store(store),
        m_list(list),
        m_view(view),
        m_services(services),
        m_codePage(codePage),
        m_log(services, input.logPath, codePage, view, input.logFallback),
        m_journal(services),
        m_rows(services, m_header, m_folder) {}

  UndoOutcome Run() {
    if (!Claim()) {
      RunWithoutThrow([&] { m_view.ShowMessage(texts::kUndoInUse); }, IgnoreError);
      m_outcome.refused = true;
      return m_outcome;
    }
    const JournalContents& journal = m_input.journal;
    // The folder as claimed, not its path again: the path may lead elsewhere
    // by now. A folder away, or another in its place, refuses the undo for
    // now; nothing is written, and the run stays to be undone.
    m_folder = m_claim->TakeFolder();
    if (!m_folder.IsOpen()) {
      m_outcome.folderError = m_claim->FolderStatus();
      RunWithoutThrow(
          [&] {
            m_view.ShowMessage(UndoRefusalWords(m_input.journalPath, JournalProblem::kNone, Status{},
                                                m_outcome.folderError, journal, m_codePage));
          },
          IgnoreError);
      return m_outcome;
    }
    const std::vector<int64_t> sequences = journal.Remaining();
    m_left = static_cast<int64_t>(sequences.size());
    if (journal.abandoned == 0) {
      for (const JournalRecord& record : journal.records) {
        if (record.kept && !journal.undone.contains(record.sequence) &&
            !journal.stayed.contains(record.sequence))
          m_keptLeft.insert(record.sequence);
      }
      for (int64_t sequence : sequences) {
        if (const auto clash = journal.plannedClashes.find(sequence);
            clash != journal.plannedClashes.end() && clash->second.kept)
          m_keptLeft.insert(sequence);
      }
    }
    if (m_input.options.saveLog) m_log.Continue(m_header.folder + "/");
    RunWithoutThrow([&] { StartJournal(); }, [&](int error) { CheckJournal(Status{error}); });

    bool aborted = false;
    for (size_t i = 0; i < sequences.size(); ++i) {
      if (m_input.abort && m_input.abort->load() != 0) {
        aborted = true;
        break;
      }
      // A planned row becomes a record only when its turn comes.
      const JournalRecord record = journal.RecordAt(sequences[i]);
      const Row row{static_cast<int32_t>(i), &record};
      RunWithoutThrow([&] { TakeBack(row); },
                      [&](int error) { Failed(row, Status{error}, FailedStep::kPutBack); });
    }
    RunWithoutThrow([&] { FinishBatch(); }, IgnoreError);
    m_rows.CloseIndexFolder();
    RunWithoutThrow([&] { RemoveTemporaryCopies(m_services, m_folder, m_input.journal); }, IgnoreError);
    RunWithoutThrow([&] { RemoveMadeIndexFolders(m_services, m_folder, m_input.journal); }, IgnoreError);
    if (m_journal.IsOpen()) {
      RunWithoutThrow(
          [&] {
            CheckJournal(m_journal.EndUndo(aborted ? JournalEnd::kAborted : JournalEnd::kFinished));
            // Only a journal that holds every line of this undo may say what is left.
            if (m_summaryHolds && !m_outcome.journalFailed) {
              CheckJournal(m_journal.Summary(m_left, static_cast<int64_t>(m_keptLeft.size()),
                                             m_input.journal.runEnd, m_input.journal.unreadable));
            }
            // Flushed and closed, with no run end record: the run's own stays as it was.
            CheckJournal(m_journal.Finish());
          },
          [&](int error) { CheckJournal(Status{error}); });
    }

    m_outcome.logFailed = m_log.Failed();
    m_outcome.unreadable = m_input.journal.unreadable;
    if (m_outcome.unreadable > 0) {
      RunWithoutThrow(
          [&] {
            m_view.ShowNotice(texts::kUndoUnreadable, texts::kUndoUnreadableCountBefore +
                                                          std::to_string(m_outcome.unreadable) +
                                                          texts::kUndoUnreadableCountAfter);
          },
          IgnoreError);
    }
    ShowEndNotices(m_view, texts::kSomeUndoFailed, m_outcome.failures, m_input.options, m_log.Path());
    return m_outcome;
  }

 private:
  // False when a run or another undo holds the journal or the folder, or
  // the folder's lock failed for a cause (UndoClaim says EBUSY for both).
  bool Claim() {
    if (m_input.claim != nullptr) {
      m_claim = m_input.claim;
      return true;
    }
    m_claim = &m_ownClaim;
    if (m_ownClaim.ClaimJournal(m_store, m_input.journalPath).Errno() == EBUSY) return false;
    return m_ownClaim.ClaimFolder(m_services, m_header).Errno() != EBUSY;
  }

  void StartJournal() {
    Status status = m_claim->JournalStatus();
    const int fd = m_claim->TakeJournal();
    if (status.Ok()) status = m_journal.Reopen(fd);
    if (status.Ok()) status = m_journal.BeginUndo(WallClockNow());
    CheckJournal(status);
  }

  void TakeBack(const Row& row) {
    m_view.SetCurrentFile(row.record->name);
    const UndoRow::Outcome outcome = m_rows.BringBack(*row.record);
    if (!outcome.status.Ok()) {
      Failed(row, outcome.status, outcome.step);
      return;
    }
    Succeeded(row);
  }

  // Records in the journal which rows came back, once the chosen folder that
  // holds their names again is flushed (on a journalling file system that
  // makes every rename before it durable). Until then a crash leaves them
  // unmarked, and the next undo finds them at their names and is done with
  // them. Once per undo: a flush per batch of rows would cost more than the
  // renames. Then records which rows stay, now that the user has seen why:
  // the next undo skips them, and skips a run with nothing else left.
  void FinishBatch() {
    if (!m_cameBack.empty()) {
      std::vector<int64_t> batch;
      batch.swap(m_cameBack);
      if (m_services.FlushFolder(m_folder).Ok() && m_journal.IsOpen()) {
        CheckJournal(m_journal.Undone(batch));
        for (int64_t sequence : batch) MarkRecordDone(sequence);
      } else {
        m_summaryHolds = false;
      }
    }
    if (!m_stays.empty() && m_journal.IsOpen()) {
      CheckJournal(m_journal.Stays(m_stays));
      for (const auto& stays : m_stays) MarkRecordDone(stays.first);
    }
    m_stays.clear();
  }

  // The journal now records this record as done: it no longer counts as left
  // to undo.
  void MarkRecordDone(int64_t sequence) {
    --m_left;
    m_keptLeft.erase(sequence);
  }

  // A row is counted before it is shown or logged, and a failure to show or
  // log it is ignored, so no row is counted twice.
  void Succeeded(const Row& row) {
    m_cameBack.push_back(row.record->sequence);
    const int32_t backBefore = m_outcome.back++;
    RunWithoutThrow([&] { m_list.SetResult(row.number, "OK"); }, IgnoreError);
    RunWithoutThrow([&] { m_view.SetBarPosition(backBefore); }, IgnoreError);
    WriteLogLine(row, LOG_PUT_BACK);
  }

  void Failed(const Row& row, Status status, FailedStep step) {
    ++m_outcome.failures;
    if (CannotComeBack(status.Errno())) m_stays.emplace_back(row.record->sequence, status.Errno());
    RunWithoutThrow(
        [&] {
          m_list.SetFailure(row.number, "NG", RowFailure{status.Errno(), step});
        },
        IgnoreError);
    // A row whose own file came back says so, and why the file its copy
    // replaced did not.
    if (step == FailedStep::kPutBackKept) {
      WriteLogLine(row, LOG_KEPT_NOT_PUT_BACK, LogNote{{}, status.Errno()});
    } else {
      WriteLogLine(row, LOG_NOT_PUT_BACK);
    }
  }

  void WriteLogLine(const Row& row, LogOutcome code, const LogNote& note = {}) {
    if (m_input.options.saveLog) m_log.Write(row.record->name, row.record->indexFolder, code, note);
  }

  // A journal that cannot be written never stops the undo; the user is shown
  // it once. Its rows then stay undoable, and the next undo finds them back.
  void CheckJournal(Status status) {
    if (status.Ok() || m_outcome.journalFailed) return;
    m_outcome.journalFailed = true;
    m_view.ShowFileFailure(texts::kJournalWriteFailed, m_codePage.ToUtf8(m_input.journalPath),
                           status.Errno());
  }

  const UndoInput& m_input;
  const JournalHeader& m_header;
  const JournalStore& m_store;
  PlanList& m_list;
  ProgressView& m_view;
  const FileServices& m_services;
  const CodePage& m_codePage;
  RowLog m_log;
  JournalAppendWriter m_journal;
  UndoOutcome m_outcome;
  FolderHandle m_folder;
  UndoRow m_rows;
  UndoClaim m_ownClaim;
  UndoClaim* m_claim = nullptr;
  // Sequences of rows that came back since the last flush.
  std::vector<int64_t> m_cameBack;
  // Rows tried that cannot come back (CannotComeBack), with why.
  std::vector<std::pair<int64_t, int>> m_stays;
  // What the journal will say is left once this undo's lines are in, and of
  // it the records with a kept file; whether it may say so.
  int64_t m_left = 0;
  std::unordered_set<int64_t> m_keptLeft;
  bool m_summaryHolds = true;
};

}  // namespace

int32_t ListUndoRows(const JournalContents& journal, PlanList& list) {
  list.RemoveAllRows();
  int32_t count = 0;
  const bool planned = !journal.planned.Empty();
  for (int64_t sequence : journal.Remaining()) {
    if (planned) {
      const auto at = static_cast<size_t>(sequence);
      const int32_t row = list.AppendRow(std::string(journal.planned.Name(at)));
      list.SetIndexFolder(row, journal.planned.IndexFolder(at));
    } else {
      const JournalRecord record = journal.RecordAt(sequence);
      const int32_t row = list.AppendRow(record.name);
      list.SetIndexFolder(row, record.indexFolder);
    }
    ++count;
  }
  return count;
}

bool CannotComeBack(int error) {
  return error == ENOENT || error == ENOTDIR || error == ESTALE || error == EEXIST || error == EINVAL;
}

Status AbandonUndo(const FileServices& services, const JournalStore& store, const std::string& journalPath,
                   const Status& folderError, JournalEnd runEnd) {
  JournalAppendWriter writer(services);
  int fd = -1;
  Status status = store.Claim(journalPath, fd);
  if (status.Ok()) status = writer.Reopen(fd);
  if (status.Ok()) status = writer.BeginUndo(WallClockNow());
  if (status.Ok()) status = writer.Abandoned(folderError.Errno());
  if (status.Ok()) status = writer.EndUndo(JournalEnd::kFinished);
  if (status.Ok()) status = writer.Summary(0, 0, runEnd);
  const Status finished = writer.Finish();
  return status.Ok() ? finished : status;
}

Status CheckUndoFolder(const FileServices& services, const JournalContents& journal) {
  FolderHandle folder;
  return ClaimRunFolder(services, journal.header, folder);
}

UndoOutcome RunUndo(const UndoInput& input, const JournalStore& store, PlanList& list, ProgressView& view,
                    const FileServices& services, const CodePage& codePage) {
  return UndoRunner(input, store, list, view, services, codePage).Run();
}

}  // namespace zentabi
