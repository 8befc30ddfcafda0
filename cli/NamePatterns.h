// --exclude and --only: which files a run leaves out, by shell patterns
// (fnmatch: *, ?, [...]) on the name. A "*" or "?" matches a leading "."
// too, as rsync's do, so "--exclude='.*'" is the one way to leave hidden
// files out. Characters are the locale's; a name or pattern that is not
// text in it is matched byte for byte. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentabi::cli {

struct NamePatterns {
  std::vector<std::string> excluded;
  std::vector<std::string> only;

  bool Empty() const { return excluded.empty() && only.empty(); }
  // Whether a file of this name goes: matched by no --exclude and, where
  // any --only is given, by one of them.
  bool Goes(const std::string& name) const;
};

// Whether the shell pattern matches the whole name.
bool NameMatches(const std::string& pattern, const std::string& name);

}  // namespace zentabi::cli
