// How many of the files a run's copies replaced can still come back: those
// of the records left to undo whose kept file is still where the journal
// says, as the run kept it. A trash emptied since takes them away. Any
// thread; one look per kept file.
#pragma once

#include <cstdint>
#include <string>

#include "files/FileServices.h"
#include "journal/RunJournal.h"

namespace zentabi {

int64_t CountRestorableKept(const FileServices& services, const JournalContents& journal);
// The same for the journal at path, read whole; ifUnreadable when it cannot be read.
int64_t CountRestorableKept(const FileServices& services, const std::string& path, int64_t ifUnreadable);

}  // namespace zentabi
