#include "SortRun.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <unordered_set>
#include <vector>

#include "Contained.h"
#include "ReplacedFileKeeper.h"
#include "ReplacingCopy.h"
#include "RunEnd.h"
#include "RunLog.h"
#include "RunRecorder.h"
#include "Texts.h"

namespace zentabi {

namespace {

// Copies into one index folder whose sources wait for a single flush of that
// folder: a flush per file would double the cost of every copy on a
// journalling file system, and no source may go before its copy is lasting.
constexpr size_t kCopiesPerFlush = 64;

bool IsOutOfRoom(FsStatus status) {
  return status.error == ENOSPC || status.error == EDQUOT;
}

// One plan row as the run read it.
struct Row {
  int32_t number = 0;
  std::string name;
  std::string indexFolder;
};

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
        m_log(services, input.logPath, codePage),
        m_recorder(services, view, codePage) {}

  SortRunOutcome Run() {
    if (m_input.options.SaveLog()) {
      Contained([&] { CheckLog(m_log.Start(m_input.folder)); },
                [&](int error) { CheckLog(FsStatus{error}); });
    }
    Contained([&] { m_folderStatus = m_services.OpenFolder(m_input.folder, m_folder); },
              [&](int error) { m_folderStatus = FsStatus{error}; });
    // Nothing can move out of a folder that did not open: no journal to keep.
    if (m_folder.IsOpen()) StartJournal();

    for (int32_t number = 0; number < m_input.fileCount; ++number) {
      if (Aborted()) continue;
      Row row;
      row.number = number;
      Contained([&] { SortRow(row); }, [&](int error) { RowThrew(row, FsStatus{error}); });
    }
    FinishDeletes();
    const bool aborted = Aborted();
    Contained([&] { m_recorder.Finish(aborted ? JournalEnd::kAborted : JournalEnd::kFinished); }, Dropped);
    m_outcome.journalFailed = m_recorder.Failed();

    TellTheEnd(m_view, texts::kSomeMovesFailed, m_outcome.failures, m_input.options, m_log.Path());
    return m_outcome;
  }

 private:
  bool Aborted() const { return m_input.abort && m_input.abort->load() != 0; }

  void SortRow(Row& row) {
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
    FolderHandle* target = nullptr;
    const FsStatus opened = OpenIndexFolder(row.indexFolder, target);
    if (!opened.Ok()) {
      RowFailed(row, opened, FailedStep::kIndexFolder);
      return;
    }

    if (m_input.options.CopyThenDelete()) {
      CopyThenDelete(row, *target);
    } else {
      MoveDirectly(row, *target);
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
    // Replaced files are kept whether or not the journal could be written:
    // the user's trash shows them all the same.
    if (!m_input.options.CopyThenDelete()) return;
    Contained(
        [&] {
          std::string folder = m_recorder.Folder();
          if (folder.empty()) m_keeperStatus = m_services.PathOf(m_folder, folder);
          if (!m_keeperStatus.Ok()) return;
          m_keeper.emplace(m_services,
                           m_input.keepPlaces ? *m_input.keepPlaces : KeepPlacesFromEnvironment(started),
                           folder);
        },
        [&](int error) { m_keeperStatus = FsStatus{error}; });
  }

  // A row whose step threw has not been told yet (telling never throws); it
  // fails as its method fails, after the waiting rows before it.
  void RowThrew(const Row& row, FsStatus status) {
    RowFailed(row, status, m_input.options.CopyThenDelete() ? FailedStep::kCopy : FailedStep::kMove);
  }

  // Fails a row before its file is touched, as its method fails.
  void RowFailed(const Row& row, FsStatus status, FailedStep step) {
    FinishDeletes();
    if (m_input.options.CopyThenDelete()) {
      CopyFailed(row, status, step);
    } else {
      MoveFailed(row, status, step);
    }
  }

  // Creates the index folder as designed (a notice on any error but "already
  // exists") and opens it without following links.
  FsStatus OpenIndexFolder(const std::string& indexFolder, FolderHandle*& target) {
    // Refused before creating, so that "." or ".." raises no folder notice.
    if (!IsEntryName(indexFolder)) return FsStatus{EINVAL};

    // Said before trying: a run killed once the folder is made, before its
    // first record, leaves undo a way to know of it.
    if (m_recorder.IsOn() && indexFolder != m_indexName && m_intended.insert(indexFolder).second) {
      m_recorder.Folder(indexFolder);
    }
    FsStatus created = m_services.CreateFolder(m_folder, indexFolder);
    if (created.Ok()) {
      m_createdSinceFlush = true;
      if (m_recorder.IsOn()) m_createdFolders.insert(indexFolder);
    }
    // Told once per index folder: a folder where nothing can be made would
    // otherwise hold the user at one box per file.
    if (!created.Ok() && created.error != EEXIST && m_announced.insert(indexFolder).second) {
      m_view.ShowMessage(texts::kFolderCreateFailed);
    }

    // Rows of one index folder come together; keep its handle while they do.
    if (!created.Ok() && m_index.IsOpen() && m_indexName == indexFolder) {
      target = &m_index;
      return FsStatus{};
    }
    FinishDeletes();  // the waiting copies are in the folder about to be let go
    m_index.Reset();
    m_indexName.clear();
    FsStatus opened = m_services.OpenSubfolder(m_folder, indexFolder, m_index);
    if (!opened.Ok()) {
      // A folder that could not be made is then not found; the first error is the one that says why.
      return created.Ok() || created.error == EEXIST ? opened : created;
    }
    m_indexName = indexFolder;
    m_indexInode = 0;
    struct stat folder {};
    if (m_recorder.IsOn() && m_services.LookAtFolder(m_index, folder).Ok()) m_indexInode = folder.st_ino;
    target = &m_index;
    return opened;
  }

  void CopyThenDelete(const Row& row, const FolderHandle& target) {
    FileIdentity copied;
    FsStatus status = CopyInto(row, target, copied);
    if (IsOutOfRoom(status) && !m_pending.empty()) {
      // One by one, the waiting sources would be gone by now and their room
      // free again: let them go, then try once more.
      FinishDeletes();
      status = CopyInto(row, target, copied);
    }
    // An abort stopped the copy: like the rows after it, this one is not told.
    if (status.error == ECANCELED && Aborted()) return;
    if (!status.Ok()) {
      // Rows are told in their order: the waiting ones go first.
      FinishDeletes();
      CopyFailed(row, status);
      return;
    }
    m_pending.push_back(PendingDelete{row, copied});
    if (m_pending.size() >= kCopiesPerFlush) FinishDeletes();
  }

  // The copy is made and flushed under a temporary name; the file it will
  // replace is kept (in the trash); the journal hears of both; only then does
  // the copy take the name. Its folder's flush is left to FinishDeletes.
  FsStatus CopyInto(const Row& row, const FolderHandle& target, FileIdentity& copied) {
    if (!IsEntryName(row.name)) return FsStatus{EINVAL};
    ReplacingCopy copy(m_services.System(), m_folder.Fd(), row.name, target.Fd(), false);
    copy.StopWhenSet(m_input.abort);
    FileIdentity placed;
    if (int prepared = copy.Prepare(copied, placed); prepared < 0) return FsStatus::FromResult(prepared);

    std::optional<KeptFile> kept;
    struct stat old {};
    const FsStatus looked = m_services.LookAt(target, row.name, old);
    if (looked.Ok() && !S_ISDIR(old.st_mode)) {
      // Never replace what could not be kept.
      if (!m_keeper) return m_keeperStatus.Ok() ? FsStatus{ENOMEM} : m_keeperStatus;
      kept.emplace();
      if (int keptResult = m_keeper->Keep(target, m_indexName, row.name, old, *kept); keptResult < 0) {
        return FsStatus::FromResult(keptResult);
      }
    } else if (!looked.Ok() && looked.error != ENOENT) {
      return looked;
    }

    JournalRecord record = RecordOf(row, placed, copied);
    record.kept = kept;
    const int64_t sequence = m_recorder.Record(record);
    const FsStatus committed = FsStatus::FromResult(copy.Commit());
    if (!committed.Ok()) {
      if (kept) m_keeper->Release(target, row.name, *kept);
      m_recorder.Cancel(sequence);
    }
    return committed;
  }

  JournalRecord RecordOf(const Row& row, const FileIdentity& placed, const FileIdentity& source) const {
    JournalRecord record;
    record.name = row.name;
    record.indexFolder = row.indexFolder;
    record.createdIndexFolder = m_createdFolders.count(row.indexFolder) != 0;
    record.indexFolderInode = m_indexInode;
    record.placed = placed;
    record.source = source;
    return record;
  }

  // Flushes what the waiting copies' names depend on, then deletes their
  // sources and tells each row's outcome, in row order. Never throws: a step
  // that throws fails its own row.
  void FinishDeletes() {
    if (m_pending.empty()) return;
    FsStatus flushed;
    Contained([&] { flushed = FlushCopies(); }, [&](int error) { flushed = FsStatus{error}; });
    for (const PendingDelete& copy : m_pending) {
      FsStatus status = flushed;
      if (status.Ok()) {
        Contained([&] { status = m_services.DeleteIfUnchanged(m_folder, copy.row.name, copy.copied); },
                  [&](int error) { status = FsStatus{error}; });
      }
      if (!status.Ok()) {
        DeleteFailed(copy.row, status);
        continue;
      }
      Succeeded(copy.row);
    }
    m_pending.clear();
  }

  // The index folder holds the copies' names; the chosen folder holds the
  // index folder's own name when this run created it, and a copy in a folder
  // whose name was lost is lost with it.
  FsStatus FlushCopies() {
    FsStatus flushed = m_services.FlushFolder(m_index);
    if (flushed.Ok() && m_createdSinceFlush) {
      flushed = m_services.FlushFolder(m_folder);
      if (flushed.Ok()) m_createdSinceFlush = false;
    }
    return flushed;
  }

  void MoveDirectly(const Row& row, const FolderHandle& target) {
    // Written before the move: a run killed between the two leaves a record
    // of a file that did not move, which undo finds at its name; the other
    // way round a moved file would have none.
    int64_t sequence = -1;
    struct stat source {};
    if (m_recorder.IsOn() && m_services.LookAt(m_folder, row.name, source).Ok()) {
      JournalRecord record = RecordOf(row, IdentityOf(source), IdentityOf(source));
      sequence = m_recorder.Record(record);
    }
    const FsStatus status = m_services.MoveNoReplace(m_folder, row.name, target);
    if (!status.Ok()) {
      m_recorder.Cancel(sequence);
      MoveFailed(row, status);
      return;
    }
    Succeeded(row);
  }

  // Telling a row counts it first; what cannot be shown or logged after that
  // is dropped (the log's failure told once), so a row is never told twice.
  void Succeeded(const Row& row) {
    // The bar shows the files moved before this one, as designed.
    const int32_t movedBefore = m_outcome.moved++;
    SetResult(row, "OK");
    Contained([&] { m_view.SetBarPosition(movedBefore); }, Dropped);
    if (m_input.options.SaveLog()) WriteLogLine(row, LOG_MOVED);
  }

  void CopyFailed(const Row& row, FsStatus status, FailedStep step = FailedStep::kCopy) {
    ++m_outcome.failures;
    SetFailure(row, std::to_string(status.error), RowFailure{status.error, step});
    WriteLogLine(row, LOG_COPY_FAILED);
  }

  void DeleteFailed(const Row& row, FsStatus status) {
    ++m_outcome.failures;
    WriteLogLine(row, LOG_DELETE_FAILED);
    SetFailure(row, std::to_string(status.error), RowFailure{status.error, FailedStep::kDelete});
  }

  void MoveFailed(const Row& row, FsStatus status, FailedStep step = FailedStep::kMove) {
    ++m_outcome.failures;
    SetFailure(row, "NG", RowFailure{status.error, step});
    WriteLogLine(row, LOG_MOVE_FAILED);
  }

  void SetResult(const Row& row, const std::string& text) {
    Contained([&] { m_list.SetResult(row.number, text); }, Dropped);
  }

  void SetFailure(const Row& row, const std::string& text, RowFailure failure) {
    Contained([&] { m_list.SetFailure(row.number, text, failure); }, Dropped);
  }

  void WriteLogLine(const Row& row, LogOutcome code) {
    Contained([&] { CheckLog(m_log.WriteLogLine(row.name, row.indexFolder, code)); },
              [&](int error) { CheckLog(FsStatus{error}); });
  }

  // A log that cannot be written never stops the run; the user hears of it once.
  void CheckLog(FsStatus status) {
    if (status.Ok() || m_outcome.logFailed) return;
    m_outcome.logFailed = true;
    m_view.ShowMessage(std::string(texts::kLogWriteFailed) + "\n" + m_codePage.ToUtf8(m_log.Path()) + " (" +
                       std::to_string(status.error) + ")");
  }

  const SortRunInput& m_input;
  PlanList& m_list;
  ProgressView& m_view;
  const FileServices& m_services;
  const CodePage& m_codePage;
  RunLog m_log;
  RunRecorder m_recorder;
  std::optional<ReplacedFileKeeper> m_keeper;  // copy then delete only
  FsStatus m_keeperStatus;                     // why there is none
  SortRunOutcome m_outcome;
  FolderHandle m_folder;
  FsStatus m_folderStatus;
  FolderHandle m_index;
  std::string m_indexName;
  ino_t m_indexInode = 0;
  // Index folders this run made, for the journal.
  std::unordered_set<std::string> m_createdFolders;
  // Index folders the journal was told this run may make.
  std::unordered_set<std::string> m_intended;
  // Index folders whose failed creation the user has been told of.
  std::unordered_set<std::string> m_announced;
  // An index folder was created and the chosen folder not flushed since.
  bool m_createdSinceFlush = false;

  // A copy renamed into m_index whose source waits for the folder's flush.
  struct PendingDelete {
    Row row;
    FileIdentity copied;
  };
  std::vector<PendingDelete> m_pending;
};

}  // namespace

SortRunOutcome RunSort(const SortRunInput& input, PlanList& list, ProgressView& view,
                       const FileServices& services, const CodePage& codePage) {
  return SortRunner(input, list, view, services, codePage).Run();
}

}  // namespace zentabi
