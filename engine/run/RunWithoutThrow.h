// Runs a step of the row loop so that an exception cannot end the loop: a
// step that throws reports an errno instead, so every row still gets its
// outcome and the run reaches its end.
#pragma once

#include <cxxabi.h>

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

namespace zentabi {

// The errno that stands for the exception being handled. Call it only
// inside a catch block.
inline int ThrownError() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::system_error& error) {
    const std::error_category& category = error.code().category();
    const bool isErrno = category == std::generic_category() || category == std::system_category();
    if (isErrno && error.code().value() > 0) return error.code().value();
  } catch (...) {
  }
  // The exception carries no errno: the step counts as cancelled.
  return ECANCELED;
}

// Runs step. If it throws, calls failed with the matching errno; an exception
// from failed itself is swallowed. A thread's cancellation is rethrown, since
// it must unwind the thread.
template <typename Step, typename Failed>
void RunWithoutThrow(Step&& step, Failed&& failed) {
  int error = 0;
  try {
    step();
    return;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    error = ThrownError();
  }
  try {
    failed(error);
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
  }
}

// The failure handler for a step whose failure needs no handling, such as a
// cell or a notice that could not be shown.
inline void IgnoreError(int) {}

}  // namespace zentabi
