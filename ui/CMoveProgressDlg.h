// The progress window, run modally by the main window for a confirmed Start.
// Its first timer tick starts the worker, whose body is the sorting run over
// the main window's list; later ticks poll the worker and end the window once
// it has finished. Cancel (the abort button, Escape, the close box) only asks
// the run to stop; nothing but the timer ends the window.
//
// Threads: the UI thread, except RunSort, which is the worker's body.
#pragma once

#include <cstdint>

#include "CDialog.h"
#include "CProgressCtrl.h"
#include "CWnd.h"

class CMoveProgressDlg : public CDialog {
 public:
  explicit CMoveProgressDlg(QWidget* parent = nullptr);
  ~CMoveProgressDlg() override;

  // The run (SortRunLauncher.h) over the main window's list (g_pMainDlg,
  // which must be set), shown in this window; stores the failure count in
  // g_nFailures. Worker thread.
  void RunSort();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(int id) override;
  void OnDestroy() override;

 private:
  // False when no worker could be made; the window is ending then.
  bool StartWorker();
  void PollWorker();
  void WaitForWorker();

  CProgressCtrl m_progress;
  CWnd m_currentFile;
  // Set once the worker could not be made: ticks that come while the notice
  // is up must not try again.
  bool m_startFailed = false;
};

// The worker's entry: runs the run for g_pProgressDlg and ends with code 1.
uint32_t SortThreadProc();
