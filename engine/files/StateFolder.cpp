/*
 * Picks the state path from two environment values, asking the password database for a home only
 * when HOME is not absolute, and creates a path's folders from the top down.
 */
#include "files/StateFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <vector>

namespace zentabi {

namespace {

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The root "/" becomes empty, so appending "/zentabi" gives "/zentabi" and not "//zentabi".
std::string WithoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string StateFolderFor(const char* xdgStateHome, const char* home) {
  if (IsAbsolute(xdgStateHome)) return WithoutTrailingSlashes(xdgStateHome) + "/zentabi";
  if (IsAbsolute(home)) return WithoutTrailingSlashes(home) + "/.local/state/zentabi";
  return {};
}

std::string StateFolderFromEnvironment() {
  const char* home = std::getenv("HOME");
  std::string fromPasswords;
  if (!IsAbsolute(home)) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
      // pw_dir points into buffer, which ends with this block; the copy outlives it.
      fromPasswords = found->pw_dir;
      home = fromPasswords.c_str();
    }
  }
  return StateFolderFor(std::getenv("XDG_STATE_HOME"), home);
}

int MakeMissingFolders(FileSystem& fs, const std::string& folder, mode_t mode) {
  // Starting at 1 skips the root slash: "/a/b" makes "/a", then, with npos, the whole "/a/b".
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const int made = fs.MkdirAt(AT_FDCWD, folder.substr(0, slash), mode);
    if (made < 0 && made != -EEXIST) return made;
    if (slash == std::string::npos) return 0;
  }
}

}  // namespace zentabi
