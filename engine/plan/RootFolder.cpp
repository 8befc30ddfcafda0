#include "plan/RootFolder.h"

#include <sys/stat.h>

namespace zentabi {

bool IsRootFolder(const FileServices& services, const std::string& folder) {
  // The folder as opened, not as spelt: the same device and inode as "/".
  FolderHandle opened;
  if (!services.OpenFolder(folder, opened).Ok()) return false;
  struct stat folderStat {};
  struct stat rootStat {};
  if (::fstat(opened.Fd(), &folderStat) != 0 || ::stat("/", &rootStat) != 0) return false;
  return folderStat.st_dev == rootStat.st_dev && folderStat.st_ino == rootStat.st_ino;
}

}  // namespace zentabi
