// Steps that must not stop a walk over rows: a step that throws becomes an
// errno, so that every row is still told and the walk reaches its end.
#pragma once

#include <cxxabi.h>

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

namespace zentabi {

// The errno a step that threw fails with; called inside a handler.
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
  // Nothing says what went wrong, only that the step was given up.
  return ECANCELED;
}

// Runs step; when it throws, failed gets the errno the exception stands for,
// and whatever failed throws in turn is dropped. A thread's cancellation
// still unwinds through.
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

inline void IgnoreError(int) {}

}  // namespace zentabi
