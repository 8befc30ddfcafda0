// Counts the files a run's copies replaced that undo can still bring back:
// those of the records not yet undone whose kept file is still where the
// journal says, unchanged since the run kept it. Emptying the trash since
// the run removes them from the count. Any thread; one stat per kept file.
#pragma once

#include <cstdint>
#include <string>

#include "files/FileServices.h"
#include "journal/RunJournal.h"

namespace zentabi {

int64_t CountRestorableKept(const FileServices& services, const JournalContents& journal);
// The same for the journal at path, read whole; returns ifUnreadable when
// the journal cannot be read.
int64_t CountRestorableKept(const FileServices& services, const std::string& path, int64_t ifUnreadable);

}  // namespace zentabi
