/*
 * Shows a run's progress from a ticker thread: the run only stores its position in an atomic, and
 * Tick wakes at each interval to turn it into text for the console. Without a terminal no thread
 * is started, and the stored position is simply not drawn.
 */
#include "ProgressLine.h"

#include <cmath>

#include "CommandTexts.h"

namespace zentabi::cli {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Commas go in from the right, so the places still to come don't shift: 1234567 becomes 1234,567,
// then 1,234,567.
std::string Grouped(int64_t number) {
  std::string digits = std::to_string(number < 0 ? 0 : number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

// 83 gives 1:23 and 3725 gives 1:02:05.
std::string Clock(int64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string ProgressText(int64_t done, int64_t total, std::chrono::duration<double> elapsed) {
  std::string text = Grouped(done) + " / " + Grouped(total) + texts::kCountAfter;
  const double seconds = elapsed.count();
  if (done <= 0 || seconds <= 0) return text;
  // The average since the start: 500 of 2000 rows in 10 s is 50 a second, leaving 1500 rows and
  // 0:30.
  const double rate = static_cast<double>(done) / seconds;
  text += "　" + Grouped(std::llround(rate)) + texts::kPerSecond;
  const int64_t left = std::max<int64_t>(total - done, 0);
  text += "　" + std::string(texts::kTimeLeft) + Clock(std::llround(static_cast<double>(left) / rate));
  return text;
}

ProgressLine::ProgressLine(Console& console, int64_t total) : m_console(console), m_total(total) {
  if (m_console.ErrorIsTerminal()) m_ticker = std::thread([this] { Tick(); });
}

ProgressLine::~ProgressLine() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  // The ticker is joined before the line is cleared; a late tick would otherwise draw it again.
  m_wake.notify_all();
  if (m_ticker.joinable()) m_ticker.join();
  m_console.ClearProgress();
}

void ProgressLine::Tick() {
  std::unique_lock lock(m_mutex);
  // A timeout returns false and draws, so a run that ends within the first interval shows no line.
  while (!m_wake.wait_for(lock, kRedrawEvery, [this] { return m_stopping; })) {
    m_console.DrawProgress(ProgressText(m_done.load(std::memory_order_relaxed), m_total,
                                        std::chrono::steady_clock::now() - m_start));
  }
}

}  // namespace zentabi::cli
