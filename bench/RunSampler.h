// Watches the progress window from the UI thread while a run is under way,
// as a user's eye would: a precise 10 ms timer that reads the bar and the
// label each time it fires. The largest gap between two firings is the
// longest the window went without serving its event loop; the longest the
// bar, or the label, stood still while the worker ran; the longest either
// showed an older value than the worker had stored says whether the window
// kept up with the worker. It also hands out the window's Cancel
// button.
//
// UI thread, except CancelButton, which any thread may read.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>

class QAbstractButton;

namespace zentabi::bench {

// The same eye on the main window while it scans: a precise 10 ms timer
// whose longest gap between two firings, from its start until it is read, is
// the longest the window went without answering. On a machine shared with
// other work a gap also holds the time the UI thread waited for a core; the
// UI thread's own CPU time between two firings says what our code took.
class UiStallSampler {
 public:
  UiStallSampler();
  ~UiStallSampler();
  UiStallSampler(const UiStallSampler&) = delete;
  UiStallSampler& operator=(const UiStallSampler&) = delete;

  // Longest gap between two firings so far, the last one up to now
  // included, in ms.
  double LongestGapMs() const;
  // The most CPU time the UI thread spent between two firings, in ms.
  double LongestBusyMs() const;

 private:
  QTimer m_timer;
  int64_t m_previousNs = 0;
  int64_t m_longestGapNs = 0;
  int64_t m_previousCpuNs = 0;
  int64_t m_longestBusyNs = 0;
};

class RunSampler {
 public:
  static constexpr int kPeriodMs = 10;

  RunSampler();
  ~RunSampler();
  RunSampler(const RunSampler&) = delete;
  RunSampler& operator=(const RunSampler&) = delete;

  // Longest gap between two samples while the progress window was up, in ms.
  double LongestGapMs() const { return m_longestGapNs / 1e6; }
  // While the worker ran, the longest the bar, or the label, showed the same
  // thing, in ms; -1 when no sample saw the worker run.
  double LongestBarStillMs() const { return m_workerSeen ? m_longestBarStillNs / 1e6 : -1; }
  double LongestLabelStillMs() const { return m_workerSeen ? m_longestLabelStillNs / 1e6 : -1; }
  // The longest the window showed an old bar position, or an old label,
  // while the worker had stored a newer one: whether the window kept up.
  // The bar and label standing still also hold the worker's own waits.
  double LongestBehindMs() const { return m_workerSeen ? m_longestBehindNs / 1e6 : -1; }
  // The progress window's Cancel button once the window is up, else null.
  QAbstractButton* CancelButton() const { return m_cancel.load(); }

 private:
  void Sample();

  QTimer m_timer;
  int64_t m_previousNs = 0;  // 0: the window was not up at the last sample
  bool m_workerSeen = false;
  int m_previousBar = 0;
  QString m_previousLabel;
  int64_t m_barChangedNs = 0;  // when the bar last changed, or the worker started
  int64_t m_labelChangedNs = 0;
  int64_t m_longestGapNs = 0;
  int64_t m_longestBarStillNs = 0;
  int64_t m_longestLabelStillNs = 0;
  int64_t m_behindSinceNs = 0;  // 0: the window shows what the worker stored
  int64_t m_longestBehindNs = 0;
  std::atomic<QAbstractButton*> m_cancel{nullptr};
};

}  // namespace zentabi::bench
