// A file a copy replaced, as the run kept it: the keeper makes it, the
// journal records it, undo brings it back. Any thread.
#pragma once

#include <string>

#include "files/FileServices.h"

namespace zentabi {

// Where a file that a copy replaced was put, so that undo can bring it back:
// a trash's files folder (its .trashinfo in infoPath) or the run's backup
// folder (infoPath empty).
struct KeptFile {
  std::string folder;    // absolute
  std::string name;      // its name there
  std::string infoPath;  // absolute; empty for the backup folder
  FileIdentity identity;
  bool moved = false;  // taken away by rename rather than linked: the name stood empty until the copy took it
};

}  // namespace zentabi
