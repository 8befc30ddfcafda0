/*
 * Runs a body on its own std::thread and leaves its result in a State that thread and handle
 * share. Destroying the handle closes it without waiting for a body still at work.
 */
#include "CWorkerThread.h"

#include <atomic>
#include <system_error>

struct CWorkerThread::State {
  std::atomic<uint32_t> exitCode{STILL_ACTIVE};
};

namespace {

std::atomic<bool> g_failNextBegin{false};

}  // namespace

std::unique_ptr<CWorkerThread> CWorkerThread::Begin(Body body) {
  // The exchange uses up the flag, so one request fails one Begin.
  if (g_failNextBegin.exchange(false)) return nullptr;
  auto state = std::make_shared<State>();
  try {
    // The state is shared so that a thread outliving its handle still has
    // somewhere to leave its code.
    std::thread thread([state, body = std::move(body)] { state->exitCode = body(); });
    return std::unique_ptr<CWorkerThread>(new CWorkerThread(state, std::move(thread)));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

void CWorkerThread::FailNextBegin() {
  g_failNextBegin = true;
}

CWorkerThread::CWorkerThread(std::shared_ptr<State> state, std::thread thread)
    : m_state(std::move(state)), m_thread(std::move(thread)) {}

CWorkerThread::~CWorkerThread() {
  Close();
}

uint32_t CWorkerThread::GetExitCode() const {
  return m_state->exitCode;
}

void CWorkerThread::Close() {
  if (!m_thread.joinable()) return;
  // A stored code means the body has returned and the join is short. A body returning STILL_ACTIVE
  // itself counts as running and is detached.
  if (m_state->exitCode != STILL_ACTIVE) {
    m_thread.join();
  } else {
    m_thread.detach();
  }
}
