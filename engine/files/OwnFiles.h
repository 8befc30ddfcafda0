// Whether a file that was found, not made, is the running user's own: a
// name in a shared folder may be another user's link, pipe or file. Any
// thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace zentabi {

// No group stands for the user alone.
inline constexpr gid_t kNoPrivateGroup = static_cast<gid_t>(-1);

// The user's own group, where the system gives each user one (named as the
// user, its primary group, no other member); else kNoPrivateGroup.
gid_t PrivateGroupOf(uid_t user);

// A regular file of user's that no one else may write: group write only
// through user's private group, never world write.
bool IsOwnUnsharedFile(const struct stat& st, uid_t user, gid_t privateGroup);

}  // namespace zentabi
