#include "OtherUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zentabi::testing {

namespace {

constexpr const char* kName = "zentabi-other";

std::optional<OtherUser> Lookup() {
  const struct passwd* entry = ::getpwnam(kName);
  if (entry == nullptr) return std::nullopt;
  return OtherUser{entry->pw_uid, entry->pw_gid};
}

}  // namespace

std::optional<OtherUser> EnsureOtherUser() {
  if (::geteuid() != 0) return std::nullopt;
  if (auto found = Lookup()) return found;
  // No home, no login: it only owns files in the tests' folders. Two test
  // programs may race to make it; the loser finds it made.
  (void)std::system(
      "useradd --system --no-create-home --shell /usr/sbin/nologin zentabi-other >/dev/null 2>&1");
  return Lookup();
}

int RunAs(const OtherUser& user, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0) {
      ::_exit(127);
    }
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zentabi::testing
