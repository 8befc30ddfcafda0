// The notice a run or an undo shows once at its start when a place the
// environment names (HOME, XDG_STATE_HOME, XDG_DATA_HOME) does not belong to
// the running user, so that the user knows where the journals, the log and
// the trash went instead. Both the window and the command line show it. Any
// thread.
#pragma once

#include <string>

#include "files/StateFolder.h"

namespace zentabi {

// UTF-8 lines; empty when every place is where the environment says.
std::string OwnHomeNotice(const OwnPlace& state, const OwnPlace& trash);
std::string OwnHomeNoticeFromEnvironment();

}  // namespace zentabi
