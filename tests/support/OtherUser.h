// A second real user of this machine, for what only another user can do to a
// shared folder (plant a link, make a folder first, own a file). Made once
// with useradd when missing; only root can make it or act as it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>

namespace zentabi::testing {

struct OtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The user "zentabi-other", made when missing; none when this process is not
// root or the user cannot be made.
std::optional<OtherUser> EnsureOtherUser();

// Runs body in a child process that has become user (no supplementary
// groups); the child's exit status is body's result, or 127 when it could
// not become that user. Returns the status, or -1 when no child ran.
int RunAs(const OtherUser& user, const std::function<int()>& body);

}  // namespace zentabi::testing
