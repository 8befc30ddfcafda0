/*
 * Decides from account data and a stat result whether others may write a file; PrivateGroupOf's
 * answer is what lets IsOwnUnsharedFile accept group write.
 */
#include "files/OwnFiles.h"

#include <grp.h>
#include <pwd.h>

#include <cstring>
#include <vector>

namespace zentabi {

namespace {

bool NoOneElseWrites(const struct stat& st, uid_t user, gid_t privateGroup) {
  if (st.st_uid != user || (st.st_mode & S_IWOTH) != 0) return false;
  return (st.st_mode & S_IWGRP) == 0 || (privateGroup != kNoPrivateGroup && st.st_gid == privateGroup);
}

}  // namespace

gid_t PrivateGroupOf(uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd account {};
  struct passwd* foundAccount = nullptr;
  // An entry too big for the buffer counts as no account, which gives the stricter answer.
  if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &foundAccount) != 0 ||
      foundAccount == nullptr) {
    return kNoPrivateGroup;
  }
  // A second buffer, since account.pw_name still points into the first.
  std::vector<char> groupBuffer(16384);
  struct group group {};
  struct group* foundGroup = nullptr;
  if (::getgrgid_r(account.pw_gid, &group, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 ||
      foundGroup == nullptr || std::strcmp(group.gr_name, account.pw_name) != 0) {
    return kNoPrivateGroup;
  }
  // The user's own name in the member list is harmless; any other makes the group shared.
  for (char** member = group.gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (std::strcmp(*member, account.pw_name) != 0) return kNoPrivateGroup;
  }
  return account.pw_gid;
}

bool IsOwnUnsharedFile(const struct stat& st, uid_t user, gid_t privateGroup) {
  return S_ISREG(st.st_mode) && NoOneElseWrites(st, user, privateGroup);
}

}  // namespace zentabi
