#include "UndoRun.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Contained.h"
#include "KeptFileCleanup.h"
#include "ReplacedFileKeeper.h"
#include "RunEnd.h"
#include "RunLog.h"
#include "Texts.h"

namespace zentabi {

namespace {

// Rows whose files came back before the folders holding their names are
// flushed and the journal hears of them: a mark written before the name is
// lasting could, after a power loss, hide a file that never came back.

// What a name in an open folder holds, as undo compares it with the journal.
struct Seen {
  int error = 0;  // 0: st holds the entry; ENOENT: no such name
  struct stat st {};

  bool Missing() const { return error == ENOENT; }
  bool SameFile(const FileIdentity& identity) const { return error == 0 && IsSameFile(st, identity); }
  // The file as the journal saw it: undo moves nothing that changed since.
  bool Holds(const FileIdentity& identity) const { return error == 0 && IsUnchanged(st, identity); }
};

Seen LookAt(const FileServices& services, const FolderHandle& folder, const std::string& name) {
  Seen seen;
  seen.error = services.LookAt(folder, name, seen.st).error;
  return seen;
}

// One row of the undo: row number and the record it takes back.
struct Row {
  int32_t number = 0;
  const JournalRecord* record = nullptr;
};

// Walks the records newest first; one object per undo, on the worker thread.
// Every row is told (counted, its Result cell set, logged) exactly once, even
// when a step throws.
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
        m_log(services, input.logPath, codePage),
        m_journal(services) {}

  UndoOutcome Run() {
    const std::vector<const JournalRecord*> records = m_input.journal.Remaining();
    if (m_input.options.SaveLog()) {
      Contained([&] { CheckLog(m_log.Continue(m_header.folder + "/")); },
                [&](int error) { CheckLog(FsStatus{error}); });
    }
    Contained([&] { m_folderStatus = m_services.OpenFolder(m_header.folder, m_folder); },
              [&](int error) { m_folderStatus = FsStatus{error}; });
    Contained([&] { StartJournal(); }, [&](int error) { CheckJournal(FsStatus{error}); });

    bool aborted = false;
    for (size_t i = 0; i < records.size(); ++i) {
      if (m_input.abort && m_input.abort->load() != 0) {
        aborted = true;
        break;
      }
      const Row row{static_cast<int32_t>(i), records[i]};
      Contained([&] { UndoRow(row); },
                [&](int error) { Failed(row, FsStatus{error}, FailedStep::kPutBack); });
    }
    Contained([&] { FinishBatch(); }, Dropped);
    m_index.Reset();
    Contained([&] { RemoveCreatedFolders(); }, Dropped);
    if (m_journal.IsOpen()) {
      Contained(
          [&] {
            CheckJournal(m_journal.EndUndo(aborted ? JournalEnd::kAborted : JournalEnd::kFinished));
            // Flushed and closed, with no run end record: the run's own stays as it was.
            CheckJournal(m_journal.Finish(JournalEnd::kNone));
          },
          [&](int error) { CheckJournal(FsStatus{error}); });
    }

    TellTheEnd(m_view, texts::kSomeUndoFailed, m_outcome.failures, m_input.options, m_log.Path());
    return m_outcome;
  }

 private:
  void StartJournal() {
    int fd = -1;
    FsStatus status = m_store.OpenForAppend(m_input.journalPath, fd);
    if (status.Ok()) status = m_journal.Reopen(fd);
    if (status.Ok()) status = m_journal.BeginUndo(WallClockNow());
    CheckJournal(status);
  }

  void UndoRow(const Row& row) {
    const JournalRecord& record = *row.record;
    m_view.SetCurrentFile(record.name);
    if (!m_folder.IsOpen()) {
      Failed(row, m_folderStatus, FailedStep::kFolder);
      return;
    }
    if (!IsEntryName(record.name) || !IsEntryName(record.indexFolder)) {
      Failed(row, FsStatus{EINVAL}, FailedStep::kPutBack);
      return;
    }
    const FsStatus opened = OpenIndexFolder(record);
    if (!opened.Ok()) {
      // The file may have come back by other means, the index folder gone after it.
      // Not so the file its copy replaced: it has no folder to come back to.
      if (IsBackAlready(record, LookAt(m_services, m_folder, record.name))) {
        if (record.kept) {
          Failed(row, opened, FailedStep::kPutBackKept);
        } else {
          Succeeded(row);
        }
        return;
      }
      Failed(row, opened, StepOfIndexFolder(opened));
      return;
    }

    const FsStatus back = PutBack(record);
    if (!back.Ok()) {
      Failed(row, back, back.error == ESTALE ? FailedStep::kPutBackChanged : FailedStep::kPutBack);
      return;
    }
    if (record.kept) {
      const FsStatus kept = PutBackKept(record, *record.kept);
      if (!kept.Ok()) {
        Failed(row, kept, FailedStep::kPutBackKept);
        return;
      }
    }
    Succeeded(row);
  }

  static FailedStep StepOfIndexFolder(FsStatus status) {
    if (status.error == ENOENT) return FailedStep::kPutBack;
    if (status.error == ESTALE) return FailedStep::kPutBackChanged;
    return FailedStep::kIndexFolder;
  }

  // Opens the record's index folder without following links, keeping the
  // handle while the rows share it, and only while it is the folder the run
  // put its files in.
  FsStatus OpenIndexFolder(const JournalRecord& record) {
    if (m_index.IsOpen() && m_indexName == record.indexFolder && m_indexInode == record.indexFolderInode) {
      return FsStatus{};
    }
    m_index.Reset();
    m_indexName.clear();
    FolderHandle index;
    FsStatus opened = m_services.OpenSubfolder(m_folder, record.indexFolder, index);
    // A link or a file now stands at its name: not the folder the run used.
    if (opened.error == ELOOP || opened.error == ENOTDIR) return FsStatus{ESTALE};
    if (!opened.Ok()) return opened;
    struct stat st {};
    if (FsStatus looked = m_services.LookAtFolder(index, st); !looked.Ok()) return looked;
    if (record.indexFolderInode != 0 &&
        (st.st_ino != record.indexFolderInode || st.st_dev != record.placed.device)) {
      return FsStatus{ESTALE};
    }
    m_index = std::move(index);
    m_indexName = record.indexFolder;
    m_indexInode = record.indexFolderInode;
    return FsStatus{};
  }

  // Brings the record's file back to its old name. The file in the index
  // folder moves only while it is as the run left it; a file found back
  // already (a run killed before its move, a reply lost) is done.
  FsStatus PutBack(const JournalRecord& record) {
    const Seen atIndex = LookAt(m_services, m_index, record.name);
    const bool copied = m_header.method == kCopyThenDelete;
    if (atIndex.Holds(record.placed)) {
      if (copied && LookAt(m_services, m_folder, record.name).Holds(record.source)) {
        // The source was never deleted: the copy is all there is to take back.
        return Changed(m_services.DeleteIfUnchanged(m_index, record.name, record.placed));
      }
      return Changed(m_services.MoveNoReplace(m_index, record.name, m_folder));
    }
    if (IsBackAlready(record, LookAt(m_services, m_folder, record.name))) return FsStatus{};
    if (atIndex.error == 0) return FsStatus{ESTALE};
    return FsStatus{atIndex.error};
  }

  // Whether the old name holds the file as the run found it or as it put it
  // in the index folder: a copy's source was never deleted, or the file came
  // back before its mark reached the journal.
  bool IsBackAlready(const JournalRecord& record, const Seen& atFolder) const {
    return atFolder.Holds(record.placed) ||
           (m_header.method == kCopyThenDelete && atFolder.Holds(record.source));
  }

  // DeleteIfUnchanged says EBUSY for a file that changed between the look and the step.
  static FsStatus Changed(FsStatus status) { return status.error == EBUSY ? FsStatus{ESTALE} : status; }

  // The file the copy replaced comes back to its name once that is free.
  FsStatus PutBackKept(const JournalRecord& record, const KeptFile& kept) {
    if (!IsKeptPlace(kept, m_header.folder)) return FsStatus{EPERM};
    const Seen atIndex = LookAt(m_services, m_index, record.name);
    if (atIndex.Missing()) {
      const FsStatus restored = RestoreKept(m_services, kept, m_header.folder, m_index, record.name);
      // A .trashinfo left behind would list in the trash a file that is no longer there.
      return restored.Ok() ? RemoveTrashInfo(m_services, kept) : restored;
    }
    if (atIndex.error != 0) return FsStatus{atIndex.error};
    // Never kept away from its name: the copy did not take it.
    if (atIndex.SameFile(kept.identity)) return ForgetKept(m_services, kept, m_header.folder);
    return FsStatus{EEXIST};
  }

  // Removes each index folder this run created, while it is still the folder
  // the run made and holds nothing. A folder that existed before stays.
  void RemoveCreatedFolders() {
    if (!m_folder.IsOpen()) return;
    std::map<std::string, const JournalRecord*> created;
    std::unordered_set<std::string_view> recorded;  // index folders some record speaks of
    for (const JournalRecord& record : m_input.journal.records) {
      recorded.insert(record.indexFolder);
      if (record.createdIndexFolder && record.indexFolderInode != 0 && IsEntryName(record.indexFolder)) {
        created.emplace(record.indexFolder, &record);
      }
    }
    for (const FolderIntent& intent : m_input.journal.folders) {
      if (!recorded.contains(intent.name)) RemoveFolderMadeBeforeAnyRecord(intent);
    }
    for (const auto& entry : created) {
      // Not a structured binding: the fuzz build's clang cannot capture one in a lambda.
      const std::string& name = entry.first;
      const JournalRecord* record = entry.second;
      Contained(
          [&] {
            struct stat st {};
            if (!m_services.LookAt(m_folder, name, st).Ok() || !S_ISDIR(st.st_mode)) return;
            if (st.st_ino != record->indexFolderInode || st.st_dev != record->placed.device) return;
            // Not empty or gone meanwhile: it stays, or is gone already.
            m_services.System().UnlinkAt(m_folder.Fd(), name, AT_REMOVEDIR);
          },
          Dropped);
    }
  }

  // A folder the run was about to make and no record speaks of: the run was
  // killed after making it. It goes when it is empty and changed no sooner
  // than the run was about to make it, which one that was there before is
  // not; on doubt (a coarser clock on its file system) it stays.
  void RemoveFolderMadeBeforeAnyRecord(const FolderIntent& intent) {
    if (!IsEntryName(intent.name)) return;
    Contained(
        [&] {
          struct stat st {};
          if (!m_services.LookAt(m_folder, intent.name, st).Ok() || !S_ISDIR(st.st_mode)) return;
          const bool changedSince = st.st_ctim.tv_sec != intent.notBefore.tv_sec
                                        ? st.st_ctim.tv_sec > intent.notBefore.tv_sec
                                        : st.st_ctim.tv_nsec >= intent.notBefore.tv_nsec;
          if (changedSince) m_services.System().UnlinkAt(m_folder.Fd(), intent.name, AT_REMOVEDIR);
        },
        Dropped);
  }

  // Tells the journal which rows came back, once the chosen folder holding
  // their names again is flushed (on a journalling file system that makes
  // every rename before it lasting). Until then a crash leaves them unmarked:
  // the next undo finds them at their names and is done with them. Once per
  // undo: a flush per batch of rows would cost more than the renames.
  void FinishBatch() {
    if (m_cameBack.empty()) return;
    std::vector<int64_t> batch;
    batch.swap(m_cameBack);
    if (!m_services.FlushFolder(m_folder).Ok() || !m_journal.IsOpen()) return;
    CheckJournal(m_journal.Undone(batch));
  }

  // Telling a row counts it first; what cannot be shown or logged after that
  // is dropped, so a row is never told twice.
  void Succeeded(const Row& row) {
    m_cameBack.push_back(row.record->sequence);
    const int32_t backBefore = m_outcome.back++;
    Contained([&] { m_list.SetResult(row.number, "OK"); }, Dropped);
    Contained([&] { m_view.SetBarPosition(backBefore); }, Dropped);
    WriteLogLine(row, LOG_PUT_BACK);
  }

  void Failed(const Row& row, FsStatus status, FailedStep step) {
    ++m_outcome.failures;
    Contained([&] { m_list.SetFailure(row.number, "NG", RowFailure{status.error, step}); }, Dropped);
    WriteLogLine(row, LOG_NOT_PUT_BACK);
  }

  void WriteLogLine(const Row& row, LogOutcome code) {
    if (!m_input.options.SaveLog()) return;
    Contained([&] { CheckLog(m_log.WriteLogLine(row.record->name, row.record->indexFolder, code)); },
              [&](int error) { CheckLog(FsStatus{error}); });
  }

  // A log that cannot be written never stops the undo; the user hears of it once.
  void CheckLog(FsStatus status) {
    if (status.Ok() || m_outcome.logFailed) return;
    m_outcome.logFailed = true;
    m_view.ShowMessage(std::string(texts::kLogWriteFailed) + "\n" + m_codePage.ToUtf8(m_log.Path()) + " (" +
                       std::to_string(status.error) + ")");
  }

  // Nor does the journal's; its rows then stay undoable, found back next time.
  void CheckJournal(FsStatus status) {
    if (status.Ok() || m_outcome.journalFailed) return;
    m_outcome.journalFailed = true;
    m_view.ShowMessage(std::string(texts::kJournalWriteFailed) + "\n" +
                       m_codePage.ToUtf8(m_input.journalPath) + " (" + std::to_string(status.error) + ")");
  }

  const UndoInput& m_input;
  const JournalHeader& m_header;
  const JournalStore& m_store;
  PlanList& m_list;
  ProgressView& m_view;
  const FileServices& m_services;
  const CodePage& m_codePage;
  RunLog m_log;
  JournalWriter m_journal;
  UndoOutcome m_outcome;
  FolderHandle m_folder;
  FsStatus m_folderStatus;
  FolderHandle m_index;
  std::string m_indexName;
  ino_t m_indexInode = 0;
  // Sequences of rows that came back since the last flush.
  std::vector<int64_t> m_cameBack;
};

}  // namespace

int32_t ListUndoRows(const JournalContents& journal, PlanList& list) {
  list.RemoveAllRows();
  int32_t count = 0;
  for (const JournalRecord* record : journal.Remaining()) {
    const int32_t row = list.AppendRow(record->name);
    list.SetIndexFolder(row, record->indexFolder);
    ++count;
  }
  return count;
}

int CheckUndoFolder(const FileServices& services, const JournalContents& journal) {
  FolderHandle folder;
  return services.OpenFolder(journal.header.folder, folder).error;
}

UndoOutcome RunUndo(const UndoInput& input, const JournalStore& store, PlanList& list, ProgressView& view,
                    const FileServices& services, const CodePage& codePage) {
  return UndoRunner(input, store, list, view, services, codePage).Run();
}

}  // namespace zentabi
