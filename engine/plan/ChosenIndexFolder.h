// Whether a name the user typed for a row's index folder can be one: a single
// folder name inside the chosen folder, none of the program's own folders,
// short enough for the file system. Refused names are told in words at once,
// before Start; the run looks at the folder again when it makes it.
#pragma once

#include <cstdint>
#include <string>

#include "plan/OwnFolders.h"

namespace zentabi {

enum class IndexFolderNameFault : uint8_t {
  kNone,
  kEmpty,
  kHasSlash,   // a path, not one folder's name (a NUL too: no name holds one)
  kDotName,    // "." or "..": the chosen folder itself or its parent
  kOwnFolder,  // a folder the scan never lists: the runs folder's path, a trash, a backup folder
  kTooLong,    // over 255 bytes in the name's code page
};

constexpr size_t kMaxIndexFolderBytes = 255;

// name: the index folder as the list holds it, in the code page's bytes;
// folderText: the chosen folder. own may look at the folder of that name.
IndexFolderNameFault CheckChosenIndexFolder(const std::string& folderText, const std::string& name,
                                            const OwnFolders& own);

// Why the name cannot be an index folder, one sentence (UTF-8); empty for kNone.
std::string IndexFolderNameFaultWords(IndexFolderNameFault fault);

}  // namespace zentabi
