#include "FolderScan.h"

#include <fcntl.h>

#include <vector>

#include "PlanFlags.h"
#include "RunLog.h"
#include "TemporaryCopyName.h"

namespace zentabi {

int32_t ScanFolder(const std::string& folderText, PlanList& list, const FileServices& services,
                   const CodePage& codePage, const std::string& logPath, LookInside look) {
  list.RemoveAllRows();

  std::vector<FolderEntry> entries;
  if (!services.SearchFolder(folderText, entries).Ok()) return 0;

  int32_t listed = 0;
  std::vector<ScannedRow> rows;
  for (const FolderEntry& entry : entries) {
    // Only a plain, writable, visible folder is left out; any further bit
    // makes it a row like a file.
    if (entry.attributes == kAttrDirectory) continue;
    // A copy killed before its rename left this behind: it is no user's file.
    if (IsTemporaryCopyName(entry.name)) continue;
    // Moving the log would take it away while the run writes to it.
    if (IsLogEntry(services, logPath, AT_FDCWD, folderText, entry.name)) continue;
    const int32_t row = list.AppendRow(entry.name);
    std::string indexFolder = codePage.IndexFolderName(entry.name);
    list.SetIndexFolder(row, indexFolder);
    ++listed;
    if (MayBeFlagged(entries, entry, indexFolder))
      rows.push_back(ScannedRow{row, &entry, std::move(indexFolder)});
  }
  FlagRows(folderText, entries, rows, list, services, look);
  if (listed != 0) list.EnableStart();
  return listed;
}

}  // namespace zentabi
