// The progress window, run modally by the main window for a confirmed Start
// or undo. Its first timer tick starts the worker, whose body is the sorting
// run, or the undo of a journal, over the main window's list; later ticks poll the worker and end the window
// once it has finished. Cancel (the abort button, Escape, the close box) only asks the run to stop, as the
// session's end does (SessionEnd.h), which also quiets the worker's boxes; nothing but the timer ends the
// window.
//
// Threads: the UI thread, except RunWork, which is the worker's body.
#pragma once

#include <cstdint>

#include "CDialog.h"
#include "CProgressCtrl.h"
#include "CWnd.h"
#include "WorkOutcome.h"

namespace zentabi {
struct UndoCandidate;
}

class CMoveProgressDlg : public CDialog {
 public:
  explicit CMoveProgressDlg(QWidget* parent = nullptr);
  // For the undo of this journal, which must outlive the window.
  CMoveProgressDlg(const zentabi::UndoCandidate& undo, QWidget* parent = nullptr);
  ~CMoveProgressDlg() override;

  // The worker's body: the undo when the window was made for one, else the run.
  void RunWork();

  // What the worker last stored in the bar and the label, which the window
  // shows at its next update. Any thread.
  int StoredBarPosition() const { return m_progress.GetPos(); }
  QString StoredCurrentFile() const { return m_currentFile.GetWindowText(); }

  // The run (SortRunLauncher.h) over the main window's list (g_pMainDlg,
  // which must be set), shown in this window; stores the failure count in
  // g_nFailures. Worker thread.
  void RunSort();

  // What the worker's run or undo came to; nothing failed and nothing was
  // refused when no worker ran. UI thread, once the window has ended.
  const WorkOutcome& Outcome() const { return m_outcome; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(int id) override;
  void OnDestroy() override;

 private:
  // The undo (UndoLauncher.h) over the main window's list, likewise.
  void RunUndo();
  // False when no worker could be made; the window is ending then.
  bool StartWorker();
  void PollWorker();
  void WaitForWorker();

  const zentabi::UndoCandidate* m_undo = nullptr;
  CProgressCtrl m_progress;
  CWnd m_currentFile;
  // Set once the worker could not be made: ticks that come while the notice
  // is up must not try again.
  bool m_startFailed = false;
  // Written by the worker before it ends.
  WorkOutcome m_outcome;
};

// The worker's entry: runs the window's work for g_pProgressDlg and ends with code 1.
uint32_t SortThreadProc();
