// SIGINT (Ctrl+C), SIGTERM and SIGHUP (the terminal or the SSH session
// closing) stop a run or an undo as the window's abort button does: the
// handler only raises the abort flag the run reads before each row and
// during a copy, so the file in hand is finished or rolled back and the
// journal ended. A signal ignored when the program started (nohup) stays
// ignored. SIGPIPE is ignored meanwhile: a closed pipe on standard error
// must not kill a run mid-file. Held from the answer to the question to the
// end of the work, so that Ctrl+C at the question still ends the program at
// once; the actions before come back after. One at a time.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstdint>

namespace zentabi::cli {

class StopSignals {
 public:
  explicit StopSignals(std::atomic<int16_t>& abort);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first of the three signals caught while held, or 0.
  int Caught() const;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  struct sigaction m_old[sizeof kSignals / sizeof kSignals[0]] = {};
  bool m_installed[sizeof kSignals / sizeof kSignals[0]] = {};
};

}  // namespace zentabi::cli
