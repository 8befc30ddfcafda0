/*
 * Drives the real main window with key events and menu commands and times how long each action
 * holds up the UI thread. Watch runs one action and folds its timings into a Stall, which keeps
 * the worst of the repeats. The count text is compared between actions, so that a command that did
 * nothing can't pass for a fast one. The order matters, since each action starts from the check
 * boxes the last one left.
 */
#include "LeaveOutFigures.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MainWindowDriver.h"
#include "Resource.h"
#include "RunSampler.h"
#include "SharedState.h"

namespace zentabi::bench {

namespace {

void Check(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("leave-out figures: " + what);
}

// sendEvent delivers before it returns, so both events can live on the stack and the key has been
// handled when Press returns.
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QCoreApplication::sendEvent(widget, &press);
  QCoreApplication::sendEvent(widget, &release);
}

// The action's stall: the sampler watches it and the repaint that follows.
struct Stall {
  double gapMs = 0;
  double ownMs = 0;  // the call itself, with the repaint it asked for
};

void Watch(Stall& worst, const std::function<void()>& action) {
  UiStallSampler sampler;
  // The sampler's first firing before the action, so the gap it measures spans it.
  const int64_t settle = NowNs() + 30'000'000;
  while (NowNs() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const int64_t began = NowNs();
  action();
  QCoreApplication::processEvents();
  // Elapsed steady-clock time, not CPU time: 12,500,000 ns gives 12.5 ms. Taken before the wait
  // below, which would add its 100 ms.
  worst.ownMs = std::max(worst.ownMs, (NowNs() - began) / 1e6);
  const int64_t until = NowNs() + 100'000'000;
  while (NowNs() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worst.gapMs = std::max(worst.gapMs, sampler.LongestGapMs());
}

std::string Label(const std::string& what, int size) {
  return "window, " + what + ", " + std::to_string(size) + " rows";
}

}  // namespace

void AddLeaveOutWindowFigures(Table& table, int size) {
  Progress(Label("leaving rows out", size));
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) names.push_back((i % 10 == 0 ? "." : "") + ScratchFolder::NameOf(i));
  ScratchFolder folder("program-leave-out");
  folder.FillNamed(names);
  MainWindowDriver driver;
  driver.ShowFolder(folder.FolderText());
  Check(driver.ShownRows() == size, "the list shows every row");
  WatchedSorterDlg& window = driver.Window();
  auto* view = qobject_cast<QAbstractItemView*>(window.ControlWidget(IDC_FILE_LIST));
  Check(view != nullptr, "the list is there");
  view->setFocus();
  const QModelIndex middle = view->model()->index(size / 2, 0);
  const auto count = [&] { return window.GetDlgItemText(IDC_FILE_COUNT); };
  const QString none = QString::number(size);

  Stall space, selectAll, spaceAll, clearAll, checkAll, hidden;
  for (int repeat = 0; repeat < 5; ++repeat) {
    view->setCurrentIndex(middle);
    Watch(space, [&] { Press(view, Qt::Key_Space); });
    Check(count() == none + QStringLiteral("　（除外 1 件）"), "Space leaves one row out");
    // Turns the row back, unmeasured, so that the next Space starts from a fully checked list.
    Press(view, Qt::Key_Space);
    Watch(selectAll, [&] { Press(view, Qt::Key_A, Qt::ControlModifier); });
    Watch(spaceAll, [&] { Press(view, Qt::Key_Space); });
    Check(count() == none + QStringLiteral("　（除外 %1 件）").arg(size), "Space over all leaves all out");
    Watch(checkAll, [&] { window.SendCommand(IDM_CHECK_ALL); });
    Check(count() == none, "すべて選択 checks every row");
    // Every box is checked here, so clearing has all rows to change. They are checked again
    // afterwards, or the hidden-file count would include them.
    Watch(clearAll, [&] { window.SendCommand(IDM_UNCHECK_ALL); });
    window.SendCommand(IDM_CHECK_ALL);
    Watch(hidden, [&] { window.SendCommand(IDM_UNCHECK_HIDDEN); });
    // Rounds up because row 0 has a dotted name: 25 rows have dots at 0, 10 and 20, and (25 + 9) /
    // 10 is 3.
    Check(count() == none + QStringLiteral("　（除外 %1 件）").arg((size + 9) / 10),
          "the hidden rows left out");
    // The next repeat expects exactly one row left out after its first Space.
    window.SendCommand(IDM_CHECK_ALL);
  }
  const auto add = [&](const std::string& what, const Stall& stall) {
    table.AddValue(Label(what + ": longest UI stall, 10 ms samples (worst)", size), stall.gapMs, "ms",
                   Table::Limit::kAtMost, 50);
    table.AddValue(Label(what + ": the call and its repaint (worst)", size), stall.ownMs, "ms",
                   Table::Limit::kAtMost, 0);
  };
  add("Space on one row", space);
  add("Ctrl+A", selectAll);
  add("Space over every row", spaceAll);
  add("すべて選択", checkAll);
  add("すべて解除", clearAll);
  add("隠しファイルを除外 (a row in ten)", hidden);
}

}  // namespace zentabi::bench
