// The run's and the undo's window on a terminal: one line on standard error
// with the rows done of all, the rate and the time left, redrawn at most ten
// times a second by a ticker of its own (so a run never waits on the
// terminal), and nothing of it where standard error is no terminal. Messages
// the run shows are said on their own lines at once; the end's notices are
// left to the summary line, which says the same.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "Console.h"
#include "run/ProgressView.h"

namespace zentabi::cli {

// "12,345 / 100,000 件　1,234 件/秒　残り 1:23"; the rate and time left only
// once some rows are done.
std::string ProgressText(int64_t done, int64_t total, std::chrono::duration<double> elapsed);

class ProgressLine : public ProgressView {
 public:
  ProgressLine(Console& console, int64_t total);
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void SetCurrentFile(const std::string& name) override { (void)name; }
  void SetBarPosition(int32_t position) override { m_done.store(position, std::memory_order_relaxed); }
  void ShowMessage(const std::string& text) override { m_console.PrintLines(text); }
  void ShowNotice(const std::string& text, const std::string& detail) override {
    (void)text;
    (void)detail;
  }
  void OpenWithShell(const std::string& path) override { (void)path; }

 private:
  void Tick();

  Console& m_console;
  const int64_t m_total;
  std::atomic<int32_t> m_done{0};
  const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::thread m_ticker;
};

}  // namespace zentabi::cli
