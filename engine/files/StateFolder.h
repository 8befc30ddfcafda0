// The program's state folder: $XDG_STATE_HOME/zentabi (XDG_STATE_HOME when
// it is an absolute path, else ~/.local/state/zentabi). The run journals
// live in it, and the run log when the start-up directory cannot take it.
// Any thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "files/FileSystem.h"

namespace zentabi {

// From these values of XDG_STATE_HOME and HOME (either may be null); empty
// when neither gives an absolute path.
std::string StateFolderFor(const char* xdgStateHome, const char* home);
// The same from the process's environment, the password database standing in
// for a missing HOME.
std::string StateFolderFromEnvironment();

// Makes the absolute folder and its missing parents with mode; those that
// exist stay as they are. 0 or -errno.
int MakeMissingFolders(FileSystem& fs, const std::string& folder, mode_t mode);

}  // namespace zentabi
