/*
 * Picks the folder for the program's state and, as a separate step, makes the missing folders of a
 * path. The effective user, the two environment variables and the password home go to
 * StatePlaceFor, which builds a wanted path and a fallback; ChooseOwnPlace then decides between
 * them by who owns what exists there. Picking looks at the file system but makes nothing in it.
 */
#include "files/StateFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zentabi {

namespace {

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The root "/" becomes empty, so appending "/zentabi" to it gives "/zentabi" and not "//zentabi".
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

std::string PasswordHome(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // An unknown uid gives 0 with found left null, so both are checked.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      !IsAbsolute(found->pw_dir)) {
    return {};
  }
  return found->pw_dir;
}

bool LiesWithUser(FileSystem& fs, const std::string& path, uid_t uid) {
  if (path.empty() || path[0] != '/') return false;
  std::string at = path;
  for (;;) {
    struct stat st {};
    // Flags of 0 follow a symbolic link: the owner of its target decides.
    const int looked = fs.FstatAt(AT_FDCWD, at, st, 0);
    if (looked == 0) return st.st_uid == uid;
    // What cannot be looked at (a file on the way, no search right) is left
    // to fail where it is made, as it always did.
    if (looked != -ENOENT && looked != -ENOTDIR) return true;
    if (at == "/") return false;
    // "/home/ann/x" is cut to "/home/ann", "/home", then "/", where the walk ends.
    const size_t slash = at.rfind('/');
    at = slash == 0 ? std::string("/") : at.substr(0, slash);
  }
}

OwnPlace ChooseOwnPlace(FileSystem& fs, uid_t uid, const std::string& wanted, const std::string& own) {
  if (wanted.empty() || LiesWithUser(fs, wanted, uid)) return {wanted, false};
  if (own != wanted && LiesWithUser(fs, own, uid)) return {own, true};
  return {{}, true};
}

OwnPlace StatePlaceFor(FileSystem& fs, uid_t uid, const char* xdgStateHome, const char* home,
                       const std::string& passwordHome) {
  const char* ownHome = passwordHome.empty() ? nullptr : passwordHome.c_str();
  // The fallback ignores XDG_STATE_HOME, which may point into another user's home.
  return ChooseOwnPlace(fs, uid, StateFolderFor(xdgStateHome, IsAbsolute(home) ? home : ownHome),
                        StateFolderFor(nullptr, ownHome));
}

OwnPlace StatePlaceFromEnvironment() {
  const uid_t uid = ::geteuid();
  return StatePlaceFor(PosixFileSystem(), uid, std::getenv("XDG_STATE_HOME"), std::getenv("HOME"),
                       PasswordHome(uid));
}

std::string StateFolderFromEnvironment() {
  return StatePlaceFromEnvironment().path;
}

Status MakeMissingFolders(FileSystem& fs, const std::string& folder, mode_t mode) {
  // Starting at 1 steps over the leading slash: "/a/b" makes "/a", then, with no slash left, the
  // whole path.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const int made = fs.MkdirAt(AT_FDCWD, folder.substr(0, slash), mode);
    if (made < 0 && made != -EEXIST) return Status::FromResult(made, FsCall::kMkdirAt);
    if (slash == std::string::npos) return Status{};
  }
}

}  // namespace zentabi
