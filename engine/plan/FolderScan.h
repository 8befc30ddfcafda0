// The scan: turns a folder text into plan rows, one for every entry lying
// directly in the folder but plain folders and the temporary files of killed
// copies (TemporaryCopyName.h), each with its index folder name. The run's
// own log is never listed: the run writes it while it works; nor are the
// program's own folders (OwnFolders.h), which are counted.
// The window runs it on a worker thread at every change of the folder text
// ending in "/", into a list of its own that it shows only when the scan was
// not cancelled meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "files/FileServices.h"
#include "files/ScanCancel.h"
#include "naming/CodePage.h"
#include "naming/IndexStyle.h"
#include "plan/OwnFolders.h"
#include "plan/PlanFlags.h"
#include "plan/PlanList.h"

namespace zentabi {

// What ScanFolder returns when cancel was set before it ended.
constexpr int32_t kScanCancelled = -1;

// Refills list from folderText and enables Start when a row was listed (never
// disables it). Returns the number of rows; 0 when the folder cannot be read.
// logPath is the run log's (RunLog.h); empty when there is none to keep out.
// Rows that will not go cleanly get their flags (PlanFlags.h); look says how
// existing index folders are looked into. Once cancel is set the scan stops at
// the next entry, empties list, leaves Start as it was and returns
// kScanCancelled: no partial plan is ever left. own: the folders never
// listed, and how many entries were left out for being one of them. style
// names the index folders; in a reading style each row's reading is set too.
struct OwnFoldersLeftOut {
  const OwnFolders& own;
  int32_t count = 0;
};
int32_t ScanFolder(const std::string& folderText, PlanList& list, const FileServices& services,
                   const CodePage& codePage, const std::string& logPath = std::string(),
                   IndexLookup look = IndexLookup::kChooseByCost, const ScanCancel* cancel = nullptr,
                   OwnFoldersLeftOut* own = nullptr, IndexStyle style = kDefaultIndexStyle);

}  // namespace zentabi
