/*
 * Shows the main window on a real display, starts a scan slowed to 1 ms a call and saves a picture
 * of the screen while it still reads. The exit status is 0 for a saved picture, 1 for none and 2
 * for missing arguments.
 */
#include "ScanShot.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <thread>

#include "FaultyFileSystem.h"
#include "FolderScanner.h"
#include "MainWindowDriver.h"
#include "Resource.h"

namespace zentabi::bench {

int RunScanShot(int argc, char** argv) {
  if (argc < 4) return 2;
  QApplication application(argc, argv);
  // Declared outside the block below, so that it outlives the window and the worker still reading
  // through it.
  FaultyFileSystem slow;
  slow.BeforeEachCall([](FsCall) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  int written = 1;
  {
    MainWindowDriver driver;
    driver.Window().show();
    driver.Window().SetScanFileSystem(slow);
    driver.TypeFolder(argv[2]);
    const QString reading = QString::fromUtf8("読み込み中...");
    // Also stops when the scan ends first, as the text might then never appear.
    while (driver.Scanning() && driver.Window().GetDlgItemText(IDC_FILE_COUNT) != reading)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Painted, then grabbed from the screen as a user would see it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A scan that finished during the wait leaves nothing to picture, so written stays 1.
    if (driver.Scanning()) {
      const QRect frame = driver.Window().frameGeometry();
      const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(),
                                                                        frame.width(), frame.height());
      written = shot.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
    }
    std::printf("count shown: %s\n", driver.Window().GetDlgItemText(IDC_FILE_COUNT).toUtf8().constData());
  }
  // The window is gone and its scan cancelled; the worker lets go at its next entry.
  while (FolderScanner::WorkersRunning() > 0) std::this_thread::yield();
  return written;
}

}  // namespace zentabi::bench
