#include "run/CopyCommit.h"

#include <sys/stat.h>

#include <cerrno>

#include "files/ReplacingCopy.h"
#include "run/Contained.h"

namespace zentabi {

CopyCommit::CopyCommit(const FileServices& services, const FolderHandle& folder, RunRecorder& recorder,
                       const IndexFolders& indexFolders, const std::atomic<int16_t>* abort)
    : m_services(services),
      m_folder(folder),
      m_recorder(recorder),
      m_indexFolders(indexFolders),
      m_abort(abort) {}

void CopyCommit::StartKeeping(const std::optional<KeepPlaces>& places, const struct timespec& started) {
  Contained(
      [&] {
        std::string folder = m_recorder.Folder();
        if (folder.empty()) m_keeperStatus = m_services.PathOf(m_folder, folder);
        if (!m_keeperStatus.Ok()) return;
        m_keeper.emplace(m_services, places ? *places : KeepPlacesFromEnvironment(started), folder, &m_folder);
      },
      [&](int error) { m_keeperStatus = FsStatus{error}; });
}

FsStatus CopyCommit::Copy(const RunRow& row, FileIdentity& copied, FileIdentity& placed) {
  m_keptAside.clear();
  if (!IsEntryName(row.name)) return FsStatus{EINVAL};
  const FolderHandle& target = m_indexFolders.Held();
  ReplacingCopy copy(m_services.System(), m_folder.Fd(), row.name, target.Fd(), false);
  copy.StopWhenSet(m_abort);
  if (m_recorder.IsOn() && m_indexFolders.HeldInode() != 0) {
    copy.TellTemporaryNames([&](const std::string& name) {
      m_recorder.Temporary(TemporaryCopy{m_indexFolders.HeldName(), m_indexFolders.HeldDevice(),
                                         m_indexFolders.HeldInode(), name});
    });
  }
  if (int prepared = copy.Prepare(copied, placed); prepared < 0) return FsStatus::FromResult(prepared);

  std::optional<KeptFile> kept;
  struct stat old {};
  const FsStatus looked = m_services.LookAt(target, row.name, old);
  // No copy replaces a folder: swapped out of its name, it would lie under
  // the copy's hidden name until swapped back, and for good after a kill.
  if (looked.Ok() && S_ISDIR(old.st_mode)) return FsStatus{EISDIR};
  if (looked.Ok()) {
    // Never replace what could not be kept.
    if (!m_keeper) return m_keeperStatus.Ok() ? FsStatus{ENOMEM} : m_keeperStatus;
    kept.emplace();
    if (int keptResult = m_keeper->Keep(target, m_indexFolders.HeldName(), row.name, old, *kept);
        keptResult < 0) {
      return FsStatus::FromResult(keptResult);
    }
  } else if (!looked.Ok() && looked.error != ENOENT) {
    return looked;
  }

  JournalRecord record = m_indexFolders.RecordOf(row, placed, copied);
  record.kept = kept;
  const int64_t sequence = m_recorder.Record(record);
  bool swapped = false;
  FsStatus committed = FsStatus::FromResult(copy.CommitBySwap(placed, looked.Ok(), swapped));
  // What the name held last is what undo brings back, and what the row tells of.
  KeptFile last;
  if (kept) last = *kept;
  if (committed.Ok() && swapped) {
    Contained([&] { committed = SettleSwapped(copy, row, kept, sequence, last); },
              [&](int error) { committed = FsStatus{error}; });
  }
  if (!committed.Ok()) {
    if (kept) m_keeper->Release(target, row.name, *kept);
    m_recorder.Cancel(sequence);
    return committed;
  }
  if (m_keeper && !last.name.empty()) m_keptAside = m_keeper->InBackup(last);
  return committed;
}

FsStatus CopyCommit::SettleSwapped(ReplacingCopy& copy, const RunRow& row,
                                   const std::optional<KeptFile>& kept, int64_t sequence, KeptFile& last) {
  const FolderHandle& target = m_indexFolders.Held();
  struct stat out {};
  if (const FsStatus looked = m_services.LookAt(target, copy.TemporaryName(), out); !looked.Ok()) {
    // What came out cannot be told apart from a file saved meanwhile: the
    // copy gives the name back.
    copy.SwapBack();
    return looked;
  }
  if (kept && IsSameFile(out, kept->identity)) {
    // Its second name keeps it: this one goes now, or with the copy's object.
    copy.DropSwapped();
    return FsStatus{};
  }
  // Another program saved there after the look: kept as well, or the copy
  // gives the name back.
  FsStatus status;
  KeptFile also;
  if (S_ISDIR(out.st_mode)) {
    status = FsStatus{EISDIR};
  } else if (!m_keeper) {
    status = m_keeperStatus.Ok() ? FsStatus{ENOMEM} : m_keeperStatus;
  } else {
    status = FsStatus::FromResult(
        m_keeper->Keep(target, m_indexFolders.HeldName(), row.name, out, also, copy.TemporaryName()));
  }
  if (!status.Ok()) {
    copy.SwapBack();
    return status;
  }
  if (also.moved || copy.DropSwapped() < 0) copy.ForgetTemporary();
  m_recorder.Kept(sequence, also);
  last = also;
  return FsStatus{};
}

}  // namespace zentabi
