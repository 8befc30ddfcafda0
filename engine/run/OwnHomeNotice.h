// What a run or an undo says once at its start when a place the environment
// names (HOME, XDG_STATE_HOME, XDG_DATA_HOME) is not the running user's, so
// that the journals, the log and the trash are looked for where they went.
// The window and the command line say it. Any thread.
#pragma once

#include <string>

#include "files/StateFolder.h"

namespace zentabi {

// UTF-8 lines; empty when every place is where the environment says.
std::string OwnHomeNotice(const OwnPlace& state, const OwnPlace& trash);
std::string OwnHomeNoticeFromEnvironment();

}  // namespace zentabi
