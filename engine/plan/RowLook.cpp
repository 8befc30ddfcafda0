#include "plan/RowLook.h"

#include <algorithm>
#include <vector>

#include "naming/NameOrder.h"
#include "plan/PlanFlags.h"

namespace zentabi {

namespace {

// Keeps the flags FlagRows gives its one row.
class OneRowFlags : public PlanList {
 public:
  void RemoveAllRows() override {}
  int32_t AppendRow(const std::string&) override { return 0; }
  void SetIndexFolder(int32_t, const std::string&) override {}
  void EnableStart() override {}
  void SetPlanFlags(int32_t, PlanFlags planFlags) override { flags = planFlags; }
  std::string ReadCell(int32_t, int) override { return {}; }
  void SetResult(int32_t, const std::string&) override {}

  PlanFlags flags = 0;
};

}  // namespace

PlanFlags FlagOneRow(const std::string& folderText, const std::string& name, const std::string& indexFolder,
                     const FileServices& services, uid_t user) {
  FolderHandle chosen;
  if (!services.OpenFolder(folderText, chosen).Ok()) return 0;
  // The two entries of the chosen folder that the scan's listing would have
  // held for this row, in its order: the file, and what bears the index
  // folder's name.
  std::vector<FolderEntry> entries;
  FolderEntry entry;
  if (!services.LookAtEntry(chosen, name, entry).Ok()) entry = FolderEntry{name, {}, 0, 0};
  entries.push_back(std::move(entry));
  FolderEntry index;
  if (indexFolder != name && IsEntryName(indexFolder) &&
      services.LookAtEntry(chosen, indexFolder, index).Ok())
    entries.push_back(std::move(index));
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameLess(a.name, b.name); });
  const auto row = std::find_if(entries.begin(), entries.end(),
                                [&name](const FolderEntry& each) { return each.name == name; });

  OneRowFlags flags;
  FlagRows(folderText, entries, {ScannedRow{0, &*row, indexFolder}}, flags, services, user,
           IndexLookup::kLookPerRow);
  return flags.flags;
}

}  // namespace zentabi
