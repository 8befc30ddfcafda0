#include "SortRun.h"

#include <cerrno>
#include <vector>

#include "RunLog.h"
#include "Texts.h"

namespace zentabi {

namespace {

// Copies into one index folder whose sources wait for a single flush of that
// folder: a flush per file would double the cost of every copy on a
// journalling file system, and no source may go before its copy is lasting.
constexpr size_t kCopiesPerFlush = 64;

// Walks the rows; one object per run, on the worker thread.
class SortRunner {
 public:
  SortRunner(const SortRunInput& input, PlanList& list, ProgressView& view, const FileServices& services,
             const CodePage& codePage)
      : m_input(input),
        m_list(list),
        m_view(view),
        m_services(services),
        m_codePage(codePage),
        m_log(services, input.logPath, codePage) {}

  SortRunOutcome Run() {
    if (m_input.options.SaveLog()) CheckLog(m_log.Start(m_input.folder));
    m_folderStatus = m_services.OpenFolder(m_input.folder, m_folder);

    for (int32_t row = 0; row < m_input.fileCount; ++row) {
      if (m_input.abort && m_input.abort->load() != 0) continue;
      SortRow(row);
    }
    FinishDeletes();

    if (m_outcome.failures != 0) m_view.ShowMessage(texts::kSomeMovesFailed);
    if (m_input.options.OpenLogAtEnd()) m_view.OpenWithShell(m_log.Path());
    return m_outcome;
  }

 private:
  void SortRow(int32_t row) {
    const std::string name = m_list.ReadCell(row, kColumnName);
    m_view.SetCurrentFile(name);
    const std::string indexFolder = m_list.ReadCell(row, kColumnIndexFolder);

    FolderHandle* target = nullptr;
    FsStatus status = OpenIndexFolder(indexFolder, target);

    if (m_input.options.CopyThenDelete()) {
      CopyThenDelete(row, name, indexFolder, target, status);
    } else {
      MoveDirectly(row, name, indexFolder, target, status);
    }
  }

  // Creates the index folder as designed (a notice on any error but "already
  // exists") and opens it without following links.
  FsStatus OpenIndexFolder(const std::string& indexFolder, FolderHandle*& target) {
    if (!m_folder.IsOpen()) return m_folderStatus;
    // Refused before creating, so that "." or ".." raises no folder notice.
    if (!IsEntryName(indexFolder)) return FsStatus{EINVAL};

    FsStatus created = m_services.CreateFolder(m_folder, indexFolder);
    if (!created.Ok() && created.error != EEXIST) m_view.ShowMessage(texts::kFolderCreateFailed);

    // Rows of one index folder come together; keep its handle while they do.
    if (!created.Ok() && m_index.IsOpen() && m_indexName == indexFolder) {
      target = &m_index;
      return FsStatus{};
    }
    FinishDeletes();  // the waiting copies are in the folder about to be let go
    m_index.Reset();
    m_indexName.clear();
    FsStatus opened = m_services.OpenSubfolder(m_folder, indexFolder, m_index);
    if (!opened.Ok()) return opened;
    m_indexName = indexFolder;
    target = &m_index;
    return opened;
  }

  void CopyThenDelete(int32_t row, const std::string& name, const std::string& indexFolder,
                      const FolderHandle* target, FsStatus status) {
    FileIdentity copied;
    if (status.Ok()) status = m_services.CopyReplace(m_folder, name, *target, copied, FolderFlush::kByCaller);
    if (!status.Ok()) {
      // Rows are told in their order: the waiting ones go first.
      FinishDeletes();
      ++m_outcome.failures;
      m_list.SetResult(row, std::to_string(status.error));
      CheckLog(m_log.WriteLogLine(name, indexFolder, LOG_COPY_FAILED));
      return;
    }
    m_pending.push_back(PendingDelete{row, name, indexFolder, copied});
    if (m_pending.size() >= kCopiesPerFlush) FinishDeletes();
  }

  // Flushes the index folder holding the waiting copies, then deletes their
  // sources and tells each row's outcome, in row order.
  void FinishDeletes() {
    if (m_pending.empty()) return;
    const FsStatus flushed = m_services.FlushFolder(m_index);
    for (const PendingDelete& copy : m_pending) {
      FsStatus status =
          flushed.Ok() ? m_services.DeleteIfUnchanged(m_folder, copy.name, copy.copied) : flushed;
      if (!status.Ok()) {
        ++m_outcome.failures;
        CheckLog(m_log.WriteLogLine(copy.name, copy.indexFolder, LOG_DELETE_FAILED));
        m_list.SetResult(copy.row, std::to_string(status.error));
        continue;
      }
      Succeeded(copy.row, copy.name, copy.indexFolder);
    }
    m_pending.clear();
  }

  void MoveDirectly(int32_t row, const std::string& name, const std::string& indexFolder,
                    const FolderHandle* target, FsStatus status) {
    if (status.Ok()) status = m_services.MoveNoReplace(m_folder, name, *target);
    if (!status.Ok()) {
      ++m_outcome.failures;
      m_list.SetResult(row, "NG");
      CheckLog(m_log.WriteLogLine(name, indexFolder, LOG_MOVE_FAILED));
      return;
    }
    Succeeded(row, name, indexFolder);
  }

  void Succeeded(int32_t row, const std::string& name, const std::string& indexFolder) {
    m_list.SetResult(row, "OK");
    // The bar shows the files moved before this one, as designed.
    m_view.SetBarPosition(m_outcome.moved);
    ++m_outcome.moved;
    if (m_input.options.SaveLog()) CheckLog(m_log.WriteLogLine(name, indexFolder, LOG_MOVED));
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
  SortRunOutcome m_outcome;
  FolderHandle m_folder;
  FsStatus m_folderStatus;
  FolderHandle m_index;
  std::string m_indexName;

  // A copy renamed into m_index whose source waits for the folder's flush.
  struct PendingDelete {
    int32_t row;
    std::string name;
    std::string indexFolder;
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
