// The scan: turns a folder text into plan rows, one for every entry lying
// directly in the folder but plain folders and the temporary files of killed
// copies (TemporaryCopyName.h), each with its index folder name.
// Runs on the UI thread at every change of the folder text ending in "/".
#pragma once

#include <cstdint>
#include <string>

#include "CodePage.h"
#include "FileServices.h"
#include "PlanList.h"

namespace zentabi {

// Refills list from folderText and enables Start when a row was listed (never
// disables it). Returns the number of rows; 0 when the folder cannot be read.
int32_t ScanFolder(const std::string& folderText, PlanList& list, const FileServices& services,
                   const CodePage& codePage);

}  // namespace zentabi
