#include "run/WaitingDeletes.h"

#include <cstddef>

#include "run/Contained.h"

namespace zentabi {

namespace {

// The most sources that wait for one flush.
constexpr size_t kCopiesPerFlush = 64;

}  // namespace

WaitingDeletes::WaitingDeletes(const FileServices& services, const FolderHandle& folder,
                               IndexFolders& indexFolders, RowTeller& teller)
    : m_services(services), m_folder(folder), m_indexFolders(indexFolders), m_teller(teller) {}

void WaitingDeletes::Add(const RunRow& row, const FileIdentity& copied) {
  m_waiting.push_back(Waiting{row, copied});
  if (m_waiting.size() >= kCopiesPerFlush) Finish();
}

void WaitingDeletes::Finish() {
  if (m_waiting.empty()) return;
  FsStatus flushed;
  Contained([&] { flushed = m_indexFolders.FlushNames(); }, [&](int error) { flushed = FsStatus{error}; });
  for (const Waiting& copy : m_waiting) {
    FsStatus status = flushed;
    if (status.Ok()) {
      Contained([&] { status = m_services.DeleteIfUnchanged(m_folder, copy.row.name, copy.copied); },
                [&](int error) { status = FsStatus{error}; });
    }
    if (!status.Ok()) {
      m_teller.DeleteFailed(copy.row, status);
      continue;
    }
    m_teller.Succeeded(copy.row);
  }
  m_waiting.clear();
}

}  // namespace zentabi
