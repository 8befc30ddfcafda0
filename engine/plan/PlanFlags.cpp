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

uint8_t DestinationFlag(mode_t mode) {
  return S_ISDIR(mode) ? kPlanDestinationFolder : kPlanDestinationTaken;
}

class Flagger {
 public:
  Flagger(const std::string& folderText, const std::vector<ScannedRow>& rows, const FileServices& services)
      : m_folderText(folderText), m_rows(rows), m_services(services), m_flags(rows.size(), 0) {}

  // The chosen folder, opened the first time something in it needs a look.
  const FolderHandle* Chosen() {
    if (!m_triedChosen) {
      m_triedChosen = true;
      m_services.OpenFolder(m_folderText, m_chosen);
    }
    return m_chosen.IsOpen() ? &m_chosen : nullptr;
  }

  void MarkEntry(size_t at) {
    const FolderEntry& entry = *m_rows[at].entry;
    // Its index folder would be itself: a file cannot hold it, a folder cannot go into itself.
    if (entry.name == m_rows[at].indexFolder) m_flags[at] |= kPlanIndexNotFolder;
    if (entry.attributes & kAttrDirectory) {
      m_flags[at] |= kPlanEntryIsFolder;
    } else if (entry.attributes & kAttrLink) {
      const FolderHandle* chosen = Chosen();
      struct stat st;
      if (chosen && m_services.LookAt(*chosen, entry.name, st, true).Ok() && S_ISDIR(st.st_mode))
        m_flags[at] |= kPlanEntryIsFolder | kPlanEntryIsLink;
    }
  }

  void MarkAll(const IndexGroup& group, uint8_t flag) {
    for (size_t at : group.rows) m_flags[at] |= flag;
  }

  void LookInsideFolder(const std::string& index, const IndexGroup& group, LookInside look) {
    const FolderHandle* chosen = Chosen();
    FolderHandle folder;
    if (!chosen || !m_services.OpenSubfolder(*chosen, index, folder).Ok()) return;
    if (look == LookInside::kCheaper) {
      struct stat st;
      const bool small =
          m_services.LookAtFolder(folder, st).Ok() &&
          st.st_size <= static_cast<off_t>(group.rows.size()) * kBytesPerName * kListingsPerLook;
      look = small ? LookInside::kList : LookInside::kLookEach;
    }
    if (look == LookInside::kList) {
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
  std::vector<uint8_t> m_flags;
  FolderHandle m_chosen;
  bool m_triedChosen = false;
};

}  // namespace

bool MayBeFlagged(const std::vector<FolderEntry>& entries, const FolderEntry& entry,
                  const std::string& indexFolder) {
  if (entry.attributes & (kAttrDirectory | kAttrLink)) return true;
  return !IsEntryName(indexFolder) || FindEntry(entries, indexFolder) != nullptr;
}

void FlagRows(const std::string& folderText, const std::vector<FolderEntry>& entries,
              const std::vector<ScannedRow>& rows, PlanList& list, const FileServices& services,
              LookInside look) {
  Flagger flagger(folderText, rows, services);
  // Rows come in name order, so rows of one index folder mostly follow each
  // other: the last group found is tried first.
  std::unordered_map<std::string_view, IndexGroup> groups;
  IndexGroup* last = nullptr;
  std::string_view lastIndex;
  for (size_t at = 0; at < rows.size(); ++at) {
    flagger.MarkEntry(at);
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
      flagger.MarkAll(group, kPlanIndexRefused);
      continue;
    }
    const FolderEntry* existing = FindEntry(entries, index);
    if (existing == nullptr) continue;  // made by the run: nothing there to clash with
    if ((existing->attributes & kAttrLink) || !(existing->attributes & kAttrDirectory)) {
      flagger.MarkAll(group, kPlanIndexNotFolder);
      continue;
    }
    flagger.LookInsideFolder(index, group, look);
  }
  flagger.Report(list);
}

}  // namespace zentabi
