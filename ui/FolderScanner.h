// The main window's scan, on a worker thread. Each Start cancels the scan
// before it, which then never reports, and scans into rows of its own; the
// newest scan hands its rows to the done callback on the UI thread, ready to
// be shown in one fill. Destroying the scanner cancels its scan and returns
// at once: a worker still reading a slow folder ends on its own at the next
// entry, touching only what it owns.
//
// Threads: UI thread, but WorkersRunning.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ListRowStore.h"
#include "files/FileServices.h"
#include "naming/CodePage.h"
#include "naming/IndexStyle.h"
#include "plan/PlanList.h"

class CWorkerThread;

// A row's data with the scan's flags marked on it (PlanMarks.h).
uint32_t WithScanFlags(uint32_t data, zentabi::PlanFlags flags);

// What the scan saw of each row's file, by row.
using RowIdentities = std::vector<zentabi::ScanIdentity>;

// The rows one scan prepared, in a list no window shows yet.
class PreparedScan : public zentabi::PlanList {
 public:
  explicit PreparedScan(int columns);

  void RemoveAllRows() override;
  int32_t AppendRow(const std::string& fileName) override;
  void SetIndexFolder(int32_t row, const std::string& indexFolder) override;
  void SetReading(int32_t row, const std::string& reading) override;
  void EnableStart() override;
  void SetPlanFlags(int32_t row, zentabi::PlanFlags flags) override;
  void ExpectRows(int32_t rowCount) override;
  void SetIdentity(int32_t row, const zentabi::FileIdentity& identity) override;
  std::string ReadCell(int32_t row, int column) override;
  void SetResult(int32_t row, const std::string& text) override;

  kit::ListRowStore rows;
  RowIdentities identities;  // by row
  int32_t count = 0;         // what the scan returned
  bool startEnabled = false;
  int32_t ownFoldersLeftOut = 0;  // the program's own folders the scan did not list
};

class FolderScanner {
 public:
  using Done = std::function<void(PreparedScan& scan)>;

  // Rows get columns cells, and one more for the reading in a reading style;
  // done runs on the UI thread for the newest scan.
  FolderScanner(int columns, Done done);
  ~FolderScanner();
  FolderScanner(const FolderScanner&) = delete;
  FolderScanner& operator=(const FolderScanner&) = delete;

  // Where scans look from the next Start on (tests slow it down).
  void SetFileSystem(zentabi::FileSystem& fs) { m_fs = &fs; }

  void Start(const std::string& folderText, const std::string& logPath, const zentabi::CodePage& codePage,
             zentabi::IndexStyle style = zentabi::kDefaultIndexStyle);
  // The running scan, if any, stops and never reports.
  void Cancel();
  bool IsRunning() const { return m_current != nullptr; }

  // Workers of any scanner that have not yet let go of their file system.
  static int WorkersRunning();

 private:
  struct Job;
  struct Link;
  void Finish(const std::shared_ptr<Job>& job);

  int m_columns;
  Done m_done;
  zentabi::FileSystem* m_fs;
  std::shared_ptr<Link> m_link;
  std::shared_ptr<Job> m_current;
  std::unique_ptr<CWorkerThread> m_worker;
};
