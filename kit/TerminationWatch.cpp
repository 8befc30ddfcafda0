/*
 * Carries signals from a handler to a callback through a pipe, one byte per signal.
 * CatchTerminationSignals makes the pipe and has to run before a watch is built, as the
 * constructor sets up no notifier without one. The notifier then runs ReadCaught from the event
 * loop.
 */
#include "TerminationWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Set before any handler is installed and never changed after: the handler
// reads it without a lock.
int g_caughtPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal) {
  // write may change errno, which the interrupted code may be about to test.
  const int savedErrno = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal the watch has yet to read.
  [[maybe_unused]] const ssize_t written = ::write(g_caughtPipe[1], &number, 1);
  errno = savedErrno;
}

bool InstallHandlers() {
  // Non-blocking for both ends: the handler must not stall on a full pipe, and ReadCaught's loop
  // ends when read finds it empty.
  if (::pipe2(g_caughtPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  bool installed = true;
  for (int signal : kSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0) {
      installed = false;
      continue;
    }
    if (previous.sa_handler == SIG_IGN) continue;
    if (::sigaction(signal, &action, nullptr) != 0) installed = false;
  }
  return installed;
}

}  // namespace

namespace kit {

bool CatchTerminationSignals() {
  static const bool installed = InstallHandlers();
  return installed;
}

TerminationWatch::TerminationWatch(std::function<void(int)> caught, QObject* parent)
    : QObject(parent), m_caught(std::move(caught)) {
  if (g_caughtPipe[0] < 0) return;
  m_notifier = new QSocketNotifier(g_caughtPipe[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] { ReadCaught(); });
}

TerminationWatch::~TerminationWatch() = default;

void TerminationWatch::ReadCaught() {
  unsigned char numbers[64];
  ssize_t count;
  // After EINTR count is -1, so the inner loop passes nothing on and read is tried again.
  while ((count = ::read(g_caughtPipe[0], numbers, sizeof numbers)) > 0 || (count < 0 && errno == EINTR)) {
    for (ssize_t i = 0; i < count; ++i) m_caught(numbers[i]);
  }
}

}  // namespace kit
