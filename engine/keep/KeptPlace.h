// What keeping a replaced file (ReplacedFileKeeper) and bringing it back
// (KeptFileRestore) have in common: where a kept file may be, and the steps
// that touch it. For this room only. Any thread.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>

#include "files/FileSystem.h"
#include "files/Status.h"
#include "keep/KeptFile.h"

namespace zentabi {

inline constexpr int kKeptFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// Never over another file. A rename that reports an error after it took
// effect is told by what the disk shows.
Status RenameNoReplace(FileSystem& fs, int fromFd, const std::string& from, int toFd, const std::string& to,
                       dev_t device, ino_t inode);

// Strictly below folder.
bool IsInsideFolder(const std::string& path, const std::string& folder);

// Absolute, and no "", "." or ".." step that could lead elsewhere.
bool PlainAbsolute(const std::string& path);

// The backup folder of an index folder, and the run's above it, go once empty.
void RemoveEmptyBackup(FileSystem& fs, const std::string& folder, const std::string& chosenFolder);

}  // namespace zentabi
