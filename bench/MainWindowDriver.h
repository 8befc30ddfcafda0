// The whole program without a screen: the real main window, made without a
// modal loop of its own (as the widget tests make it), driven as a user
// would drive it: the folder text set, the scan on its worker and the list
// waited for until it shows,
// Start pressed and answered "はい", Cancel pressed on the progress window.
// The one addition is a note of when the worker wrote each Result cell, so
// that the moment an abort took effect can be read off afterwards.
//
// UI thread, except the results counters, which any thread may read.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CSorterDlg.h"
#include "Floors.h"
#include "naming/IndexStyle.h"

namespace zentabi::bench {

using Clock = std::chrono::steady_clock;

// Nanoseconds on the steady clock, for stamps shared between threads.
int64_t NowNs();

// Sets QT_QPA_PLATFORM=offscreen (and XDG_RUNTIME_DIR where unset); call
// before the QApplication is made.
void UseOffscreenPlatform();

class WatchedSorterDlg : public CSorterDlg {
 public:
  void SetResult(int32_t row, const std::string& text) override;

  std::atomic<int32_t> resultsWritten{0};
  std::atomic<int64_t> lastResultNs{0};
};

class MainWindowDriver {
 public:
  MainWindowDriver();
  ~MainWindowDriver();

  // Sets the folder text as typing it would, and returns once the list
  // shows every row the scan listed (the view laid out and painted).
  void ShowFolder(const std::string& folderText);
  // Until the window keeps a check box per row and a clash column, their
  // room is held here: one more column in the list's store, every cell
  // empty, and a bit per row, set. The list then takes no other folder.
  void RoomForChoices();
  // A folder text without "/": the list is emptied, as a keystroke would.
  void ClearList();
  // Sets the folder text and returns at once, the scan under way.
  void TypeFolder(const std::string& folderText);
  bool Scanning() const { return m_window->IsScanning(); }
  // Chooses how index folders are named, as the settings window does; a
  // listed folder is listed again. Returns once the list shows it.
  void SetIndexStyle(IndexStyle style);

  // Presses Start and answers "はい"; returns when the progress window has
  // ended. Move directly, log on into logFolder, view log off.
  void RunFromStart(const std::string& logFolder);
  // Chooses 元に戻す and answers "はい"; returns when the progress window has ended.
  void UndoFromMenu();

  int32_t ShownRows() const;
  // The plan as (name, index folder) pairs, for the floor's loop.
  Moves PlanMoves() const;
  // Rows whose Result cell reads "OK", and rows whose Result is empty.
  int32_t RowsWithResult(const std::string& text) const;

  WatchedSorterDlg& Window() { return *m_window; }

 private:
  void WaitUntilShown();

  std::unique_ptr<WatchedSorterDlg> m_window;
  std::vector<bool> m_checks;
};

}  // namespace zentabi::bench
