#include "files/StateFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zentabi {

namespace {

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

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
      fromPasswords = found->pw_dir;
      home = fromPasswords.c_str();
    }
  }
  return StateFolderFor(std::getenv("XDG_STATE_HOME"), home);
}

}  // namespace zentabi
