#include "plan/OwnFolders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace zentabi {

namespace {

constexpr std::string_view kBackupPrefix = ".zentabi-replaced-";

}  // namespace

OwnFolders::OwnFolders(const FileServices& services, const std::vector<std::string>& places, uid_t uid)
    : m_services(&services), m_places(places), m_trashName(".Trash-" + std::to_string(uid)) {}

void OwnFolders::LookUp() const {
  m_lookedUp = true;
  FileSystem& fs = m_services->System();
  for (const std::string& place : m_places) {
    if (place.empty() || place[0] != '/') continue;
    // The place and every folder above it, as they resolve now: one that is
    // not made yet still has its parents.
    for (size_t end = place.size(); end > 1; end = place.rfind('/', end - 1)) {
      struct stat st {};
      const std::string folder = place.substr(0, end);
      if (fs.FstatAt(AT_FDCWD, folder, st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
      const ScanIdentity identity = ScanIdentityOf(IdentityOf(st));
      if (identity.inode != 0) m_folders.emplace_back(identity.device, identity.inode);
    }
  }
}

bool OwnFolders::Holds(const FolderEntry& entry) const {
  if (m_services == nullptr || (entry.attributes & kAttrDirectory) == 0 ||
      (entry.attributes & kAttrLink) != 0)
    return false;
  if (entry.name == ".Trash" || entry.name == m_trashName ||
      std::string_view(entry.name).starts_with(kBackupPrefix))
    return true;
  if (entry.identity.inode == 0) return false;
  if (!m_lookedUp) LookUp();
  return std::find(m_folders.begin(), m_folders.end(),
                   std::make_pair(entry.identity.device, entry.identity.inode)) != m_folders.end();
}

}  // namespace zentabi
