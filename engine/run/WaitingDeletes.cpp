#include "run/WaitingDeletes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>

#include "run/RunWithoutThrow.h"

namespace zentabi {

namespace {

// The most sources that wait for one flush.
constexpr size_t kCopiesPerFlush = 64;

}  // namespace

WaitingDeletes::WaitingDeletes(const FileServices& services, const FolderHandle& folder,
                               IndexFolders& indexFolders, RunRecorder& recorder,
                               RowOutcomeReporter& reporter)
    : m_services(services),
      m_folder(folder),
      m_indexFolders(indexFolders),
      m_recorder(recorder),
      m_reporter(reporter) {}

void WaitingDeletes::Add(const RunRow& row, const FileIdentity& copied, const FileIdentity& placed,
                         const std::string& keptAside) {
  m_waiting.push_back(PendingDelete{row, copied, placed, keptAside});
  if (m_waiting.size() >= kCopiesPerFlush) Finish();
}

void WaitingDeletes::Finish() {
  if (m_waiting.empty()) return;
  Status flushed;
  // A source deleted before its record is lasting leaves undo nothing to
  // bring it back by, nor the file its copy replaced: one flush for them all.
  RunWithoutThrow(
      [&] {
        flushed = m_recorder.MakeLasting();
        if (flushed.Ok()) flushed = m_indexFolders.FlushNames();
      },
      [&](int error) { flushed = Status{error}; });
  for (const PendingDelete& copy : m_waiting) {
    Status status = flushed;
    if (status.Ok()) {
      RunWithoutThrow([&] { status = Delete(copy); }, [&](int error) { status = Status{error}; });
    }
    if (!status.Ok()) {
      m_reporter.DeleteFailed(copy.row, status, copy.keptAside);
      continue;
    }
    m_reporter.Succeeded(copy.row, copy.keptAside);
  }
  m_waiting.clear();
}

Status WaitingDeletes::Delete(const PendingDelete& copy) const {
  // The copy may have been deleted or replaced since it took its name, by an
  // undo in another window among others: then the source is the only one.
  struct stat st {};
  const Status looked = m_services.LookAt(m_indexFolders.Held(),
                                          copy.row.placedAs.empty() ? copy.row.name : copy.row.placedAs, st);
  if (!looked.Ok()) return looked;
  if (!IsSameFile(st, copy.placed)) return Status{ENOENT};
  return m_services.DeleteIfUnchanged(m_folder, copy.row.name, copy.copied);
}

}  // namespace zentabi
