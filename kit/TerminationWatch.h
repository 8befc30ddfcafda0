// The signals that end a session: SIGTERM and SIGHUP (a logout, a shutdown,
// the terminal closing) and SIGINT (Ctrl+C), turned from an interruption of
// whatever runs into a call on the UI thread, where the program can wind
// down in its own time.
//
// CatchTerminationSignals installs one handler for all three, once, in main
// before the application object and any thread exist. Any thread may take a
// signal: the handler only writes the signal's number as one byte to a pipe,
// and the system calls it may cut short are restarted (SA_RESTART) or
// retried on EINTR by the engine. A signal that was ignored when the program
// started (nohup, a background job's SIGINT) stays ignored. Children started
// later get the default actions back on exec, as the handler does not survive it.
//
// A TerminationWatch, made on the UI thread, reads the pipe there and calls
// its function once per signal caught, those caught before it was made
// included. One watch at a time.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kit {

// False when the pipe or a handler could not be set up: the signals then
// keep whatever action they had.
bool CatchTerminationSignals();

class TerminationWatch : public QObject {
 public:
  explicit TerminationWatch(std::function<void(int signal)> caught, QObject* parent = nullptr);
  ~TerminationWatch() override;

 private:
  void ReadCaught();

  std::function<void(int)> m_caught;
  QSocketNotifier* m_notifier = nullptr;
};

}  // namespace kit
