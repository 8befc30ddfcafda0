/*
 * Hands each row to a fresh SwapCommit, lending it one keeper that lasts the whole run.
 * StartKeeping belongs before the first Copy; if it finds no keeper, the reason is remembered and
 * passed along with a null pointer. After a copy that worked, the kept place and the new name stay
 * readable until the next Copy.
 */
#include "run/CopyCommit.h"

#include <cerrno>

#include "run/RunWithoutThrow.h"
#include "run/SwapCommit.h"

namespace zentabi {

CopyCommit::CopyCommit(const FileServices& services, const FolderHandle& folder, RunRecorder& recorder,
                       const IndexFolders& indexFolders, const std::atomic<int16_t>* abort)
    : m_services(services),
      m_folder(folder),
      m_recorder(recorder),
      m_indexFolders(indexFolders),
      m_abort(abort) {}

void CopyCommit::StartKeeping(const std::optional<KeepPlaces>& places, const struct timespec& started) {
  RunWithoutThrow(
      [&] {
        std::string folder = m_recorder.Folder();
        // With no folder path from the recorder, the path is taken from the open handle.
        if (folder.empty()) m_keeperStatus = m_services.PathOf(m_folder, folder);
        if (!m_keeperStatus.Ok()) return;
        m_keeper.emplace(m_services, places ? *places : KeepPlacesFromEnvironment(started), folder,
                         &m_folder);
      },
      [&](int error) { m_keeperStatus = Status{error}; });
}

Status CopyCommit::Copy(const RunRow& row, FileIdentity& copied, FileIdentity& placed) {
  // Cleared before anything can fail, so a refused row never shows the results of the row before
  // it.
  m_keptAside.clear();
  m_placedAs.clear();
  if (!IsEntryName(row.name)) return Status{EINVAL};
  const SwapCommit::Parts parts{.services = m_services,
                                .folder = m_folder,
                                .recorder = m_recorder,
                                .indexFolders = m_indexFolders,
                                .keeper = m_keeper ? &*m_keeper : nullptr,
                                .keeperStatus = m_keeperStatus,
                                .abort = m_abort};
  SwapCommit commit(parts, row);
  const Status committed = commit.Run(copied, placed);
  if (committed.Ok() && m_keeper && commit.LastKept()) m_keptAside = m_keeper->InBackup(*commit.LastKept());
  if (committed.Ok()) m_placedAs = commit.PlacedAs();
  return committed;
}

}  // namespace zentabi
