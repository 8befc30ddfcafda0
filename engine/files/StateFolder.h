// The program's state folder: $XDG_STATE_HOME/zentabi (XDG_STATE_HOME when
// it is an absolute path, else ~/.local/state/zentabi), in the running
// user's own home. The run journals
// live in it, and the run log when the start-up directory cannot take it.
// Any thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "files/FileSystem.h"
#include "files/Status.h"

namespace zentabi {

// From these values of XDG_STATE_HOME and HOME (either may be null); empty
// when neither gives an absolute path.
std::string StateFolderFor(const char* xdgStateHome, const char* home);

// A folder the program makes or keeps things in below a home. A home, or an
// XDG folder, that is not the running user's (root with a user's HOME) is
// never written: what would be made there goes below the user's own home, as
// the password database gives it, and instead says so.
struct OwnPlace {
  std::string path;  // absolute; empty when there is none
  bool instead = false;
};

// The home the password database gives uid; empty when none is known.
std::string PasswordHome(uid_t uid);

// Whether path, or the deepest of its folders that exists, belongs to uid:
// the folders missing would be made as uid's in a folder of uid's own.
bool LiesWithUser(FileSystem& fs, const std::string& path, uid_t uid);

// wanted when it lies with uid, else own when that does, else none.
OwnPlace ChooseOwnPlace(FileSystem& fs, uid_t uid, const std::string& wanted, const std::string& own);

// The state folder for uid from these values of XDG_STATE_HOME and HOME
// (either may be null) and uid's home in the password database, which also
// stands in for a missing HOME.
OwnPlace StatePlaceFor(FileSystem& fs, uid_t uid, const char* xdgStateHome, const char* home,
                       const std::string& passwordHome);
// The same from the process's environment, for the effective user.
OwnPlace StatePlaceFromEnvironment();
std::string StateFolderFromEnvironment();

// Makes the absolute folder and its missing parents with mode; those that
// exist stay as they are.
Status MakeMissingFolders(FileSystem& fs, const std::string& folder, mode_t mode);

}  // namespace zentabi
