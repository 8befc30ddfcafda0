/*
 * Turns stop signals into the caller's abort flag while a StopSignals object lives. A handler is
 * given no object, so the two share file-wide atomics. The flag is published before the handlers
 * go in and withdrawn after they come out.
 */
#include "StopSignals.h"

namespace zentabi::cli {

namespace {

std::atomic<std::atomic<int16_t>*> g_abort{nullptr};
std::atomic<int> g_signal{0};

static_assert(std::atomic<int16_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::atomic<int16_t>*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void OnStopSignal(int signal) {
  int none = 0;
  // Succeeds only while the value is 0: SIGINT, then SIGTERM, leaves SIGINT.
  g_signal.compare_exchange_strong(none, signal);
  if (std::atomic<int16_t>* abort = g_abort.load()) abort->store(1);
}

}  // namespace

StopSignals::StopSignals(std::atomic<int16_t>& abort) {
  g_signal.store(0);
  g_abort.store(&abort);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    // The null action only reads the present one into m_old. A signal skipped here keeps
    // m_installed false, so the destructor leaves it alone.
    if (sigaction(kSignals[i], nullptr, &m_old[i]) != 0 || m_old[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = kSignals[i] == SIGPIPE ? SIG_IGN : OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The engine's calls are restarted or retried; the flag is what stops it.
    action.sa_flags = SA_RESTART;
    m_installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (m_installed[i]) sigaction(kSignals[i], &m_old[i], nullptr);
  }
  g_abort.store(nullptr);
}

int StopSignals::Caught() const {
  return g_signal.load();
}

}  // namespace zentabi::cli
