/*
 * Turns the firings of a 10 ms timer into longest-stretch figures. Both samplers keep the time of
 * the previous firing and a running maximum, and work only while the thread that made them runs
 * its event loop. RunSampler also compares what the progress window shows with what the worker has
 * stored, and publishes the Cancel button for another thread.
 */
#include "RunSampler.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <ctime>

#include "CMoveProgressDlg.h"
#include "CWorkerThread.h"
#include "MainWindowDriver.h"
#include "Resource.h"
#include "WindowGlobals.h"

namespace zentabi::bench {

namespace {

int64_t ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// The clocks start here, so the wait for the first firing already counts.
UiStallSampler::UiStallSampler() : m_previousNs(NowNs()), m_previousCpuNs(ThreadCpuNs()) {
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setInterval(RunSampler::kPeriodMs);
  QObject::connect(&m_timer, &QTimer::timeout, [this] {
    const int64_t now = NowNs();
    const int64_t cpu = ThreadCpuNs();
    m_longestGapNs = std::max(m_longestGapNs, now - m_previousNs);
    m_longestBusyNs = std::max(m_longestBusyNs, cpu - m_previousCpuNs);
    m_previousNs = now;
    m_previousCpuNs = cpu;
  });
  m_timer.start();
}

// Includes the CPU time since the last firing. Call it on the UI thread, as the clock read is the
// caller's own.
double UiStallSampler::LongestBusyMs() const {
  return static_cast<double>(std::max(m_longestBusyNs, ThreadCpuNs() - m_previousCpuNs)) / 1e6;
}

UiStallSampler::~UiStallSampler() {
  m_timer.stop();
}

double UiStallSampler::LongestGapMs() const {
  // The open stretch counts too; otherwise a stall still going on when this is read would be
  // missed.
  return static_cast<double>(std::max(m_longestGapNs, NowNs() - m_previousNs)) / 1e6;
}

RunSampler::RunSampler() {
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setInterval(kPeriodMs);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { Sample(); });
  m_timer.start();
}

RunSampler::~RunSampler() {
  m_timer.stop();
}

void RunSampler::Sample() {
  const int64_t now = NowNs();
  CMoveProgressDlg* window = g_pProgressDlg;
  auto* bar = window ? qobject_cast<QProgressBar*>(window->ControlWidget(IDC_PROGRESS)) : nullptr;
  auto* label = window ? qobject_cast<QLabel*>(window->ControlWidget(IDC_CURRENT_FILE)) : nullptr;
  if (bar == nullptr || label == nullptr || !window->isVisible()) {
    // Forgets the previous sample, so that the time the window is down never counts as a gap.
    m_previousNs = 0;
    m_cancel = nullptr;
    return;
  }
  m_cancel = qobject_cast<QAbstractButton*>(window->ControlWidget(IDCANCEL));
  if (m_previousNs != 0) m_longestGapNs = std::max(m_longestGapNs, now - m_previousNs);
  m_previousNs = now;

  const bool workerRuns = g_hSortThread && g_hSortThread->GetExitCode() == STILL_ACTIVE;
  const int position = bar->value();
  const QString text = label->text();
  // The first sample with the worker running only starts the two clocks; stillness is measured
  // from the next one.
  if (workerRuns && !m_workerSeen) {
    m_workerSeen = true;
    m_barChangedNs = m_labelChangedNs = now;
  } else if (workerRuns) {
    // A bar changed at 0 ms and the same at 10 and 20 ms has stood still for 20 ms; a change seen
    // at 30 ms restarts the count.
    if (position != m_previousBar) m_barChangedNs = now;
    if (text != m_previousLabel) m_labelChangedNs = now;
    m_longestBarStillNs = std::max(m_longestBarStillNs, now - m_barChangedNs);
    m_longestLabelStillNs = std::max(m_longestLabelStillNs, now - m_labelChangedNs);
  }
  // Behind: the worker stored a newer value than the one shown, which has
  // not changed since.
  const bool shownChanged = position != m_previousBar || text != m_previousLabel;
  const bool behind =
      workerRuns && (position != window->StoredBarPosition() || text != window->StoredCurrentFile());
  // Any visible change restarts the count, so a window that trails the worker but keeps moving is
  // not charged for the whole stretch.
  if (!behind) {
    m_behindSinceNs = 0;
  } else if (shownChanged || m_behindSinceNs == 0) {
    m_behindSinceNs = now;
  } else {
    m_longestBehindNs = std::max(m_longestBehindNs, now - m_behindSinceNs);
  }
  // Stored last, since both comparisons above need the previous sample's values.
  m_previousBar = position;
  m_previousLabel = text;
}

}  // namespace zentabi::bench
