#include "plan/PlanFlags.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "naming/NameOrder.h"

namespace zentabi {

namespace {

// A listing costs far less per name than a look does, so a folder is listed
// unless it holds many more names than rows go into it. Its size is the hint:
// a directory takes some 24 bytes or more per name on the usual file systems.
constexpr off_t kBytesPerName = 24;
constexpr off_t kListingsPerLook = 4;

struct IndexGroup {
  std::vector<size_t> rows;  // positions in the scanned rows
};

const FolderEntry* FindEntry(const std::vector<FolderEntry>& entries, const std::string& name) {
  auto found = std::lower_bound(
      entries.begin(), entries.end(), name,
      [](const FolderEntry& entry, const std::string& n) { return NameLess(entry.name, n); });
  return found != entries.end() && found->name == name ? &*found : nullptr;
}

PlanFlags DestinationFlag(mode_t mode) {
  return S_ISDIR(mode) ? kPlanDestinationFolder : kPlanDestinationTaken;
}

// Finds the flags of the rows FlagRows is given, opening and looking at the
// chosen folder and the index folders only when a row needs it.
class PlanFlagFinder {
 public:
  PlanFlagFinder(const std::string& folderText, const std::vector<ScannedRow>& rows,
                 const FileServices& services, uid_t user)
      : m_folderText(folderText), m_rows(rows), m_services(services), m_user(user), m_flags(rows.size(), 0) {}

  // The chosen folder, opened the first time something in it needs a look.
  const FolderHandle* Chosen() {
    if (!m_triedChosen) {
      m_triedChosen = true;
      m_services.OpenFolder(m_folderText, m_chosen);
    }
    return m_chosen.IsOpen() ? &m_chosen : nullptr;
  }

  // What the chosen folder is (owner, sticky bit, file system); null when it cannot be looked at.
  const struct stat* ChosenStat() {
    if (!m_triedChosenStat) {
      m_triedChosenStat = true;
      const FolderHandle* chosen = Chosen();
      m_chosenStatOk = chosen != nullptr && m_services.LookAtFolder(*chosen, m_chosenStat).Ok();
    }
    return m_chosenStatOk ? &m_chosenStat : nullptr;
  }

  // The index folder is there, a real folder: another user's, or on another
  // file system (a move cannot cross).
  PlanFlags ExistingFolderFlags(const FolderEntry& existing) {
    if (existing.identity.inode == 0) return 0;
    const struct stat* chosen = ChosenStat();
    if (chosen == nullptr) return 0;
    if (!MayUseIndexFolder(existing.owner, m_user, chosen->st_uid)) return kPlanIndexNotOwn;
    return ScanIdentityOf(IdentityOf(*chosen)).device != existing.identity.device ? kPlanIndexMounted : 0;
  }

  void MarkEntry(size_t at) {
    const FolderEntry& entry = *m_rows[at].entry;
    // Its index folder would be itself: a file cannot hold it, a folder cannot go into itself.
    if (entry.name == m_rows[at].indexFolder) m_flags[at] |= kPlanIndexNotFolder;
    if (IsDotName(entry.name)) m_flags[at] |= kPlanDotName;
    if (entry.attributes & kAttrDevice) m_flags[at] |= kPlanEntryDevice;
    if (m_user != 0 && entry.identity.inode != 0 && entry.owner != m_user) {
      const struct stat* chosen = ChosenStat();
      if (chosen != nullptr && StickyKeeps(*chosen, entry.owner, m_user)) m_flags[at] |= kPlanEntryStuck;
    }
    if (entry.attributes & kAttrDirectory) {
      m_flags[at] |= kPlanEntryIsFolder;
    } else if (entry.attributes & kAttrLink) {
      const FolderHandle* chosen = Chosen();
      struct stat st;
      if (chosen && m_services.LookAt(*chosen, entry.name, st, true).Ok() && S_ISDIR(st.st_mode))
        m_flags[at] |= kPlanEntryIsFolder | kPlanEntryIsLink;
    }
  }

  void MarkAll(const IndexGroup& group, PlanFlags flag) {
    for (size_t at : group.rows) m_flags[at] |= flag;
  }

  void LookInsideFolder(const std::string& index, const IndexGroup& group, IndexLookup look) {
    const FolderHandle* chosen = Chosen();
    FolderHandle folder;
    if (!chosen || !m_services.OpenSubfolder(*chosen, index, folder).Ok()) return;
    if (look == IndexLookup::kChooseByCost) {
      struct stat st;
      const bool small =
          m_services.LookAtFolder(folder, st).Ok() &&
          st.st_size <= static_cast<off_t>(group.rows.size()) * kBytesPerName * kListingsPerLook;
      look = small ? IndexLookup::kListFolder : IndexLookup::kLookPerRow;
    }
    if (look == IndexLookup::kListFolder) {
      ListAndMatch(folder, group);
    } else {
      for (size_t at : group.rows) {
        struct stat st;
        if (m_services.LookAt(folder, m_rows[at].entry->name, st).Ok())
          m_flags[at] |= DestinationFlag(st.st_mode);
      }
    }
  }

  void Report(PlanList& list) const {
    for (size_t at = 0; at < m_rows.size(); ++at)
      if (m_flags[at] != 0) list.SetPlanFlags(m_rows[at].row, m_flags[at]);
  }

 private:
  void ListAndMatch(const FolderHandle& folder, const IndexGroup& group) {
    DirListing names;
    // A listing cut short could miss a name: better no mark than a wrong "free".
    if (!m_services.ListFolder(folder, names).Ok()) return;
    std::unordered_map<std::string_view, unsigned char> types;
    types.reserve(names.size());
    for (const RawDirEntry& name : names) types.emplace(name.name, name.type);
    for (size_t at : group.rows) {
      const std::string& name = m_rows[at].entry->name;
      auto hit = types.find(name);
      if (hit == types.end()) continue;
      if (hit->second == DT_UNKNOWN) {
        struct stat st;
        if (m_services.LookAt(folder, name, st).Ok()) m_flags[at] |= DestinationFlag(st.st_mode);
      } else {
        m_flags[at] |= hit->second == DT_DIR ? kPlanDestinationFolder : kPlanDestinationTaken;
      }
    }
  }

  const std::string& m_folderText;
  const std::vector<ScannedRow>& m_rows;
  const FileServices& m_services;
  const uid_t m_user;
  std::vector<PlanFlags> m_flags;
  FolderHandle m_chosen;
  bool m_triedChosen = false;
  struct stat m_chosenStat {};
  bool m_triedChosenStat = false;
  bool m_chosenStatOk = false;
};

}  // namespace

bool MayUseIndexFolder(uid_t folderOwner, uid_t user, uid_t chosenOwner) {
  return folderOwner == user || (user == 0 && folderOwner == chosenOwner);
}

bool StickyKeeps(const struct stat& chosen, uid_t fileOwner, uid_t user) {
  return user != 0 && (chosen.st_mode & S_ISVTX) != 0 && fileOwner != user && chosen.st_uid != user;
}

bool MayBeFlagged(const std::vector<FolderEntry>& entries, const FolderEntry& entry,
                  const std::string& indexFolder, uid_t user) {
  if (entry.attributes & (kAttrDirectory | kAttrLink | kAttrDevice)) return true;
  if (IsDotName(entry.name) || (user != 0 && entry.owner != user)) return true;
  return !IsEntryName(indexFolder) || FindEntry(entries, indexFolder) != nullptr;
}

void FlagRows(const std::string& folderText, const std::vector<FolderEntry>& entries,
              const std::vector<ScannedRow>& rows, PlanList& list, const FileServices& services, uid_t user,
              IndexLookup look) {
  PlanFlagFinder finder(folderText, rows, services, user);
  // Rows come in name order, so rows of one index folder mostly follow each
  // other: the last group found is tried first.
  std::unordered_map<std::string_view, IndexGroup> groups;
  IndexGroup* last = nullptr;
  std::string_view lastIndex;
  for (size_t at = 0; at < rows.size(); ++at) {
    finder.MarkEntry(at);
    const std::string& index = rows[at].indexFolder;
    if (last == nullptr || index != lastIndex) {
      last = &groups[index];
      lastIndex = index;
    }
    last->rows.push_back(at);
  }

  for (const auto& [indexView, group] : groups) {
    const std::string index(indexView);
    if (index.empty() || index == "." || index == "..") {
      finder.MarkAll(group, kPlanIndexRefused);
      continue;
    }
    const FolderEntry* existing = FindEntry(entries, index);
    if (existing == nullptr) continue;  // made by the run: nothing there to clash with
    if ((existing->attributes & kAttrLink) || !(existing->attributes & kAttrDirectory)) {
      finder.MarkAll(group, kPlanIndexNotFolder);
      continue;
    }
    const PlanFlags existingFlags = finder.ExistingFolderFlags(*existing);
    finder.MarkAll(group, existingFlags);
    // Nothing goes into another user's folder: what it holds does not matter.
    if ((existingFlags & kPlanIndexNotOwn) == 0) finder.LookInsideFolder(index, group, look);
  }
  finder.Report(list);
}

}  // namespace zentabi
