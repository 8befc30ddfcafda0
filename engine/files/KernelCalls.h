// How a kernel call's result becomes the FileSystem's: the value, or -errno
// read at once. Used by the kernel's FileSystem only.
#pragma once

#include <cerrno>

namespace zentabi::kernel {

// A call interrupted by a signal before it did anything is simply made again.
// close is the exception: Linux has released the descriptor even then.
template <typename Call>
auto RetryOnInterrupt(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0) return result;
    if (errno != EINTR) return -static_cast<decltype(result)>(errno);
  }
}

inline int ResultOrErrno(int result) {
  return result < 0 ? -errno : result;
}

}  // namespace zentabi::kernel
