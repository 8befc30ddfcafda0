// What a call that can fail tells its caller: Ok(), or the errno it failed
// with (Errno(), always above 0) and the kernel call that gave it (Call()).
// A failure the engine finds itself, with no kernel call failing (a file
// changed since it was looked at: ESTALE; a claim another holds: EBUSY),
// names no call. The FileSystem seam below says the same as 0 or -errno;
// FromResult turns one of its results into a Status. Eight bytes, copied by
// value, no heap: a run makes several calls for each of a million rows.
#pragma once

#include "files/FileSystem.h"

namespace zentabi {

class Status {
 public:
  // For a failure no kernel call gave.
  static constexpr FsCall kNoCall = FsCall::kCount;

  constexpr Status() = default;
  constexpr explicit Status(int error, FsCall call = kNoCall)
      : m_errno(error), m_call(error == 0 ? kNoCall : call) {}

  // A FileSystem result (>= 0 done, -errno failed) of the call named.
  static constexpr Status FromResult(long result, FsCall call = kNoCall) {
    return Status{result < 0 ? static_cast<int>(-result) : 0, call};
  }

  constexpr bool Ok() const { return m_errno == 0; }
  // errno, 0 when Ok().
  constexpr int Errno() const { return m_errno; }
  // The kernel call that failed; kNoCall when Ok() or the engine found it.
  constexpr FsCall Call() const { return m_call; }

 private:
  int m_errno = 0;
  FsCall m_call = kNoCall;
};
static_assert(sizeof(Status) == 8);

}  // namespace zentabi
