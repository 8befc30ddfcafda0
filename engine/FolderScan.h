// The scan: turns a folder text into plan rows, one for every entry lying
// directly in the folder but plain folders and the temporary files of killed
// copies (TemporaryCopyName.h), each with its index folder name. The run's
// own log is never listed: the run writes it while it works.
// Runs on the UI thread at every change of the folder text ending in "/".
#pragma once

#include <cstdint>
#include <string>

#include "CodePage.h"
#include "FileServices.h"
#include "PlanFlags.h"
#include "PlanList.h"

namespace zentabi {

// Refills list from folderText and enables Start when a row was listed (never
// disables it). Returns the number of rows; 0 when the folder cannot be read.
// logPath is the run log's (RunLog.h); empty when there is none to keep out.
// Rows that will not go cleanly get their flags (PlanFlags.h); look says how
// existing index folders are looked into.
int32_t ScanFolder(const std::string& folderText, PlanList& list, const FileServices& services,
                   const CodePage& codePage, const std::string& logPath = std::string(),
                   LookInside look = LookInside::kCheaper);

}  // namespace zentabi
