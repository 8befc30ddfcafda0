// A worker thread behind a handle, in the manner of the platform's thread
// handle: GetExitCode reports STILL_ACTIVE while the body runs, then the
// code the body returned. No thread is ever killed: closing the handle of a
// thread that still runs lets it finish on its own.
//
// Threads: the handle is used by the thread that began it (the UI thread).
// Tests make the next Begin fail through FailNextBegin.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "KitConstants.h"

class CWorkerThread {
 public:
  using Body = std::function<uint32_t()>;

  // Starts body at once; nullptr when no thread could be made.
  static std::unique_ptr<CWorkerThread> Begin(Body body);
  static void FailNextBegin();

  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  uint32_t GetExitCode() const;
  // Releases the thread: joins one that has ended, lets one that runs go on.
  void Close();

 private:
  struct State;
  CWorkerThread(std::shared_ptr<State> state, std::thread thread);

  std::shared_ptr<State> m_state;
  std::thread m_thread;
};
