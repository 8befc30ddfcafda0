// Everything a folder holds, read recursively without following links: each
// entry's path relative to the folder, its kind, and its bytes (a link's
// target), so that a test can say exactly what moved, that nothing was lost
// and that nothing was made beside it.
#pragma once

#include <map>
#include <ostream>
#include <string>

namespace zentabi::testing {

struct TreeEntry {
  enum Kind { kFile, kFolder, kLink, kOther };
  Kind kind = kOther;
  std::string bytes;  // a file's contents or a link's target; empty otherwise

  bool operator==(const TreeEntry&) const = default;
};

void PrintTo(const TreeEntry& entry, std::ostream* out);

// Relative path ("A/a.txt") to entry; folders are listed and entered.
using FolderTree = std::map<std::string, TreeEntry>;

FolderTree ReadFolderTree(const std::string& root);

inline TreeEntry FileEntry(std::string bytes) {
  return {TreeEntry::kFile, std::move(bytes)};
}
inline TreeEntry LinkEntry(std::string target) {
  return {TreeEntry::kLink, std::move(target)};
}
inline TreeEntry FolderEntryOf() {
  return {TreeEntry::kFolder, {}};
}

}  // namespace zentabi::testing
