#include "FolderScan.h"

#include <fcntl.h>

#include <vector>

#include "RunLog.h"
#include "TemporaryCopyName.h"

namespace zentabi {

int32_t ScanFolder(const std::string& folderText, PlanList& list, const FileServices& services,
                   const CodePage& codePage, const std::string& logPath) {
  list.RemoveAllRows();

  std::vector<FolderEntry> entries;
  if (!services.SearchFolder(folderText, entries).Ok()) return 0;

  int32_t rows = 0;
  for (const FolderEntry& entry : entries) {
    // Only a plain, writable, visible folder is left out; any further bit
    // makes it a row like a file.
    if (entry.attributes == kAttrDirectory) continue;
    // A copy killed before its rename left this behind: it is no user's file.
    if (IsTemporaryCopyName(entry.name)) continue;
    // Moving the log would take it away while the run writes to it.
    if (IsLogEntry(services, logPath, AT_FDCWD, folderText, entry.name)) continue;
    int32_t row = list.AppendRow(entry.name);
    list.SetIndexFolder(row, codePage.IndexFolderName(entry.name));
    ++rows;
  }
  if (rows > 0) list.EnableStart();
  return rows;
}

}  // namespace zentabi
