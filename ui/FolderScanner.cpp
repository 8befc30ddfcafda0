#include "FolderScanner.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <system_error>
#include <thread>

#include "CWorkerThread.h"
#include "PlanMarks.h"
#include "UiThread.h"
#include "journal/JournalStore.h"
#include "plan/FolderScan.h"

namespace {

std::atomic<int> g_workersRunning{0};

// Old rows of this many or more are freed off the UI thread.
constexpr int32_t kRowsFreedAside = 10000;

}  // namespace

uint32_t WithScanFlags(uint32_t data, zentabi::PlanFlags flags) {
  // A copy refuses a folder but copies a link as the link: the scan says which.
  return WithPlanMark(data, PlanMark{flags, (flags & zentabi::kPlanEntryIsLink) != 0});
}

PreparedScan::PreparedScan(int columns) {
  for (int column = 0; column < columns; ++column) rows.InsertColumn(column);
}

void PreparedScan::RemoveAllRows() {
  rows.Clear();
  identities.clear();
}

int32_t PreparedScan::AppendRow(const std::string& fileName) {
  return rows.InsertRow(INT32_MAX, fileName);
}

void PreparedScan::SetIndexFolder(int32_t row, const std::string& indexFolder) {
  rows.SetCell(row, zentabi::kColumnIndexFolder, indexFolder);
}

void PreparedScan::SetReading(int32_t row, const std::string& reading) {
  rows.SetCell(row, zentabi::kColumnReading, reading);
}

void PreparedScan::EnableStart() {
  startEnabled = true;
}

void PreparedScan::SetPlanFlags(int32_t row, zentabi::PlanFlags flags) {
  rows.SetRowData(row, WithScanFlags(rows.RowData(row), flags));
}

// Room for every row at once: a vector that doubles as it grows would hold
// room for as many again.
void PreparedScan::ExpectRows(int32_t rowCount) {
  if (rowCount > 0) identities.reserve(static_cast<size_t>(rowCount));
}

void PreparedScan::SetIdentity(int32_t row, const zentabi::FileIdentity& identity) {
  if (row < 0) return;
  if (static_cast<size_t>(row) >= identities.size()) identities.resize(static_cast<size_t>(row) + 1);
  identities[static_cast<size_t>(row)] = zentabi::ScanIdentityOf(identity);
}

std::string PreparedScan::ReadCell(int32_t row, int column) {
  return rows.Cell(row, column);
}

void PreparedScan::SetResult(int32_t row, const std::string& text) {
  rows.SetCell(row, zentabi::kColumnResult, text);
}

struct FolderScanner::Job {
  Job(int columns, std::string folder, std::string log, std::vector<std::string> own, zentabi::FileSystem& fs,
      const zentabi::CodePage& page, zentabi::IndexStyle indexStyle)
      : scan(columns),
        folderText(std::move(folder)),
        logPath(std::move(log)),
        ownPlaces(std::move(own)),
        services(fs),
        codePage(page),
        style(indexStyle) {}

  void Run() {
    const zentabi::OwnFolders own(services, ownPlaces, ::geteuid());
    zentabi::OwnFoldersLeftOut leftOut{own};
    scan.count = zentabi::ScanFolder(folderText, scan, services, codePage, logPath,
                                     zentabi::IndexLookup::kChooseByCost, &cancel, &leftOut, style);
    scan.ownFoldersLeftOut = leftOut.count;
    // A reading style's scan leaves this thread's heap holding the many small
    // blocks it freed (the names, the readings), to be gathered by some later
    // free: it may come as the thread ends, and hold the heap's lock while
    // the UI thread frees what this thread made (the event that posts the
    // end). Gathered here, before the rows are posted.
#ifdef __GLIBC__
    if (zentabi::IsReadingStyle(style)) ::malloc_trim(0);
#endif
  }

  zentabi::ScanCancel cancel;
  PreparedScan scan;
  const std::string folderText;
  const std::string logPath;
  const std::vector<std::string> ownPlaces;
  const zentabi::FileServices services;
  const zentabi::CodePage& codePage;  // the code pages live as long as the process
  const zentabi::IndexStyle style;
};

// What a worker shares with its scanner: the scanner while it lives. The
// scanner clears it under the lock as it goes, and a worker posts its end
// under the same lock, so nothing is posted for a scanner (or a window, or an
// application) that is gone.
struct FolderScanner::Link {
  std::mutex mutex;
  FolderScanner* scanner = nullptr;
};

FolderScanner::FolderScanner(int columns, Done done)
    : m_columns(columns),
      m_done(std::move(done)),
      m_fs(&zentabi::PosixFileSystem()),
      m_link(std::make_shared<Link>()) {
  m_link->scanner = this;
}

FolderScanner::~FolderScanner() {
  {
    std::lock_guard lock(m_link->mutex);
    m_link->scanner = nullptr;
  }
  Cancel();
}

int FolderScanner::WorkersRunning() {
  return g_workersRunning.load(std::memory_order_acquire);
}

void FolderScanner::Start(const std::string& folderText, const std::string& logPath,
                          const zentabi::CodePage& codePage, zentabi::IndexStyle style) {
  Cancel();
  // Where the journals and the trash are, as the environment says now.
  std::vector<std::string> own = zentabi::OwnPlacesFromEnvironment();
  // The design's style adds no cell to a row.
  const int columns =
      zentabi::IsReadingStyle(style) ? std::max(m_columns, zentabi::kColumnReading + 1) : m_columns;
  auto job = std::make_shared<Job>(columns, folderText, logPath, std::move(own), *m_fs, codePage, style);
  m_current = job;
  g_workersRunning.fetch_add(1, std::memory_order_relaxed);
  m_worker = CWorkerThread::Begin([job, link = m_link] {
    job->Run();
    {
      std::lock_guard lock(link->mutex);
      if (link->scanner != nullptr && !job->cancel.Cancelled()) {
        kit::PostToUiThread([job, link] {
          // The UI thread alone clears the scanner, so it is still there if set.
          FolderScanner* scanner = nullptr;
          {
            std::lock_guard uiLock(link->mutex);
            scanner = link->scanner;
          }
          if (scanner != nullptr) scanner->Finish(job);
        });
      }
    }
    g_workersRunning.fetch_sub(1, std::memory_order_release);
    return 0u;
  });
  if (m_worker == nullptr) {
    // No thread to be had: the scan runs here, as it did before it had one.
    g_workersRunning.fetch_sub(1, std::memory_order_relaxed);
    job->Run();
    Finish(job);
  }
}

void FolderScanner::Cancel() {
  if (m_current == nullptr) return;
  m_current->cancel.Cancel();
  m_current.reset();
  m_worker.reset();  // a worker still reading is let go, not waited for
}

void FolderScanner::Finish(const std::shared_ptr<Job>& job) {
  if (job != m_current) return;
  m_current.reset();
  m_worker.reset();
  m_done(job->scan);
  // The done callback leaves the rows shown before in the scan's list;
  // many of them would take a while to free here.
  if (job->scan.rows.RowCount() >= kRowsFreedAside) {
    auto aside = std::make_unique<kit::ListRowStore>();
    // The rows shown before, with their own columns.
    for (int column = 0; column < job->scan.rows.ColumnCount(); ++column) aside->InsertColumn(column);
    aside->SwapRows(job->scan.rows);
    try {
      std::thread([rows = std::move(aside)] {}).detach();
    } catch (const std::system_error&) {
      // Freed here after all.
    }
  }
}
