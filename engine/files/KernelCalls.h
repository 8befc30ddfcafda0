// Turns a kernel call's result into the FileSystem's form: the value, or
// -errno read right after the call. Used by the kernel's FileSystem only.
#pragma once

#include <cerrno>

namespace zentabi::kernel {

// A call interrupted by a signal before it did anything is simply made again.
template <typename Call>
auto RetryOnInterrupt(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0) return result;
    if (errno != EINTR) return -static_cast<decltype(result)>(errno);
  }
}

// The value, or -errno, with no retry. close must never be made again: Linux
// has released its descriptor even when it says EINTR.
inline int ResultOrErrno(int result) {
  return result < 0 ? -errno : result;
}

}  // namespace zentabi::kernel
