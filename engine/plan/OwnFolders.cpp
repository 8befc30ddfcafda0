/*
 * Decides whether a directory entry is, or leads to, a folder that must stay where it is. Three
 * tests work together: the entry's path as text against the configured places, fixed trash and
 * backup names, and device and inode numbers. The last also catches a place reached under another
 * spelling. Those numbers are gathered on first need and then kept, so a folder created later is
 * matched by text or name alone.
 */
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

bool OwnFolders::IsOnPathOf(const std::string& folderText, const std::string& name) const {
  std::string_view folder = folderText;
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  const std::string entry = std::string(folder) + "/" + name;
  return std::any_of(m_places.begin(), m_places.end(), [&](const std::string& place) {
    // The next character must end a component: for the place "/home/u/.local/share", the entry
    // "/home/u/.local" matches but "/home/u/.loc" does not.
    return place.starts_with(entry) && (place.size() == entry.size() || place[entry.size()] == '/');
  });
}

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

bool OwnFolders::Holds(const std::string& folderText, const FolderEntry& entry) const {
  if (m_services == nullptr || (entry.attributes & (kAttrDirectory | kAttrLink)) == 0) return false;
  // A link on the path to a place, as the environment spells it: moved, the
  // path would lead nowhere. Where it leads is never looked at.
  if (IsOnPathOf(folderText, entry.name)) return true;
  // Moving any other link leaves its target in place, so even one named ".Trash" is not held here.
  if ((entry.attributes & kAttrLink) != 0) return false;
  if (entry.name == ".Trash" || entry.name == m_trashName ||
      std::string_view(entry.name).starts_with(kBackupPrefix))
    return true;
  if (entry.identity.inode == 0) return false;
  if (!m_lookedUp) LookUp();
  return std::find(m_folders.begin(), m_folders.end(),
                   std::make_pair(entry.identity.device, entry.identity.inode)) != m_folders.end();
}

bool OwnFolders::HoldsName(const std::string& folderText, const std::string& name) const {
  if (m_services == nullptr) return false;
  if (name == ".Trash" || name == m_trashName || std::string_view(name).starts_with(kBackupPrefix) ||
      IsOnPathOf(folderText, name))
    return true;
  std::string_view folder = folderText;
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  struct stat st {};
  if (m_services->System().FstatAt(AT_FDCWD, std::string(folder) + "/" + name, st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  FolderEntry entry;
  entry.name = name;
  entry.identity = ScanIdentityOf(IdentityOf(st));
  // Built without following links, so Holds sees a link as a link; other file types get 0, which
  // it turns down at once.
  entry.attributes = S_ISLNK(st.st_mode) ? kAttrLink : S_ISDIR(st.st_mode) ? kAttrDirectory : 0;
  return Holds(folderText, entry);
}

}  // namespace zentabi
