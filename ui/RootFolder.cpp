#include "RootFolder.h"

#include <sys/stat.h>

bool IsRootFolder(const zentabi::FileServices& services, const std::string& folder) {
  // The folder as opened, not as spelt: the same device and inode as "/".
  zentabi::FolderHandle opened;
  if (!services.OpenFolder(folder, opened).Ok()) return false;
  struct stat folderStat {};
  struct stat rootStat {};
  if (::fstat(opened.Fd(), &folderStat) != 0 || ::stat("/", &rootStat) != 0) return false;
  return folderStat.st_dev == rootStat.st_dev && folderStat.st_ino == rootStat.st_ino;
}
