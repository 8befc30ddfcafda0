/*
 * Measures how the window stays responsive while folders are read for the folder picker and for a
 * drag. The picker is opened on a folder with many files, and the drag is played with made-up
 * events over a slowed file system. Both run the event loop on this thread with a UiStallSampler
 * beside them, and both wait for background readers to end before the next repeat, so that one
 * repeat never weighs on another.
 */
#include "WindowReadFigures.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <thread>

#include "DisplayText.h"
#include "DroppedPathLookup.h"
#include "FaultyFileSystem.h"
#include "FolderDropTarget.h"
#include "FolderTreeDialog.h"
#include "MainWindowDriver.h"
#include "RunSampler.h"
#include "SubfolderReader.h"

namespace zentabi::bench {

namespace {

constexpr int kFolders = 3;  // in the picker's folder beside its files

void Check(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("bench check failed: " + what);
}

// Keeps the event loop turning between looks at the condition. It has no time limit, so the
// condition must be sure to come true.
void WaitFor(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

void AddPickerFigures(Table& table, int size, int repeats) {
  const std::string label = "picker opened at a folder of " + std::to_string(size) + " files:";
  Progress(label);
  ScratchFolder folder("picker");
  folder.Fill(size);
  for (int i = 0; i < kFolders; ++i)
    Check(::mkdir((folder.Path() + "/sub" + std::to_string(i)).c_str(), 0755) == 0, "mkdir");
  double longestGapMs = 0;
  std::vector<double> shownMs;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    // Made before the dialog, so that building it and opening the folder count towards the stall
    // as well.
    UiStallSampler sampler;
    const int64_t startNs = NowNs();
    {
      kit::FolderTreeDialog dialog(nullptr, QStringLiteral("picker"), kit::DisplayDecoder());
      Check(dialog.OpenAt(folder.Path(), true), "the picker opens at the folder");
      dialog.show();
      while (dialog.IsReading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      shownMs.push_back(static_cast<double>(NowNs() - startNs) / 1e6);
      // Read inside the block, before the dialog's destruction can add to the gap.
      longestGapMs = std::max(longestGapMs, sampler.LongestGapMs());
      const QTreeWidgetItem* current = dialog.findChild<QTreeWidget*>()->currentItem();
      // The children must be exactly the folders made above; the files beside them must not
      // appear.
      Check(current != nullptr && current->childCount() == kFolders, "the picker shows the folder's folders");
    }
    WaitFor([] { return kit::SubfolderReader::ReadersRunning() == 0; });
  }
  table.AddValue(label + " longest UI stall, 10 ms samples (worst)", longestGapMs, "ms",
                 Table::Limit::kAtMost, 50);
  table.AddValue(label + " until its folders are shown (median)", Median(shownMs), "ms",
                 Table::Limit::kAtMost, 0);
}

void AddDragFigures(Table& table, int delayMs) {
  const std::string label = "drag over a folder, file system " + std::to_string(delayMs) + " ms a call:";
  Progress(label);
  ScratchFolder folder("drag");
  folder.Fill(10);
  FaultyFileSystem slow;
  slow.BeforeEachCall([delayMs](FsCall) { std::this_thread::sleep_for(std::chrono::milliseconds(delayMs)); });
  const FileServices services(slow);
  QMimeData data;
  // A URI list holds percent-encoded addresses, each line ending in CR LF. The slash is left out
  // of the encoding so that the path keeps its parts.
  data.setData(QStringLiteral("text/uri-list"),
               "file://" + QUrl::toPercentEncoding(QString::fromStdString(folder.Path()), "/") + "\r\n");

  double longestGapMs = 0;
  std::vector<double> cursorMs;
  for (int repeat = 0; repeat < 3; ++repeat) {
    // Stays empty unless the target calls back, so a drop that was ignored fails the comparison at
    // the end.
    std::optional<std::string> put;
    {
      FolderDropTarget target(services, [&](const std::string& text) { put = text; });
      QWidget window;
      window.resize(400, 120);
      auto* box = new QLineEdit(&window);
      box->setGeometry(10, 10, 380, 30);
      target.Attach(window);
      window.show();

      constexpr int kSteps = 90, kStepsOver = 30;  // 1.5 s, the widget under the pointer changing each 0.5 s
      UiStallSampler sampler;
      const int64_t startNs = NowNs();
      int64_t cursorNs = 0;
      int step = 0;
      QTimer motion;
      motion.setTimerType(Qt::PreciseTimer);
      motion.setInterval(16);
      QObject::connect(&motion, &QTimer::timeout, [&] {
        // Steps 0 to 29 go to the window, 30 to 59 to the box, 60 to 89 to the window again. Step
        // 90 gives 90 / 30 = 3, which is odd, so the drop lands on the box.
        QWidget* over = (step / kStepsOver) % 2 == 0 ? &window : box;
        const QPointF at = QPointF(over->rect().center());
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // Tested first because 90 is also a multiple of 30 and would otherwise send another enter
        // event.
        if (step == kSteps) {
          QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(over, &drop);
          motion.stop();
        } else if (step % kStepsOver == 0) {
          QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(over, &enter);
        } else {
          QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
          // Cleared before sending, so that an accepted event can only mean that a handler
          // accepted it.
          move.setAccepted(false);
          QApplication::sendEvent(over, &move);
          // Keeps the first acceptance only. Moves come every 16 ms, so the time is no finer than
          // that.
          if (move.isAccepted() && cursorNs == 0) cursorNs = NowNs();
        }
        ++step;
      });
      motion.start();
      // The timer stops itself after the drop, which is what ends this wait.
      WaitFor([&] { return !motion.isActive(); });
      longestGapMs = std::max(longestGapMs, sampler.LongestGapMs());
      Check(cursorNs != 0, "the drag got its drop cursor");
      cursorMs.push_back(static_cast<double>(cursorNs - startNs) / 1e6);
    }
    Check(put == folder.FolderText(), "the drop puts the folder");
    // The slow file system outlives every look at it.
    WaitFor([] { return DroppedPathLookup::LookupsRunning() == 0; });
  }
  table.AddValue(label + " longest UI stall, 10 ms samples (worst)", longestGapMs, "ms",
                 Table::Limit::kAtMost, 50);
  table.AddValue(label + " entry to the drop cursor (median)", Median(cursorMs), "ms", Table::Limit::kAtMost,
                 0);
}

}  // namespace zentabi::bench
