// The main window scans its folder on a worker thread: a test that changed
// the folder text waits here, as a user would, for the list, the count and
// Start to show the scan's result. No time limit: the scan ends or CTest's
// timeout reports the hang.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include "CSorterDlg.h"

inline void WaitForScan(const CSorterDlg& window) {
  while (window.IsScanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
