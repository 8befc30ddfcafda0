// The index folders of the names a reading style needs the dictionary for,
// read in parallel: one worker a core, each taking chunks of names in turn.
// Called by the scan's thread, which works as one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/FileServices.h"
#include "files/ScanCancel.h"
#include "naming/CodePage.h"
#include "naming/IndexStyle.h"
#include "naming/NameReading.h"

namespace zentabi {

// out[i] becomes the ReadIndex of entries[which[i]].name. False when cancel
// was set meanwhile: each worker stops before its next chunk and out is to
// be thrown away.
bool ReadKanjiNames(const std::vector<FolderEntry>& entries, const std::vector<uint32_t>& which,
                    IndexStyle style, const CodePage& codePage, const ReadingDictionary* dictionary,
                    const ScanCancel* cancel, std::vector<ReadIndex>& out);

}  // namespace zentabi
