// The run's progress view over the progress window: the current-file label,
// the bar, message boxes owned by the window, and the shell's open request.
// Made by the window for one run and used on the worker thread; the label
// and bar take the worker's values at once and repaint later, and a message
// box returns once the user has answered it on the UI thread. The window and
// its wrappers must outlive the run.
#pragma once

#include "run/ProgressView.h"

class CProgressCtrl;
class CWnd;
class QWidget;

class ProgressWindowView : public zentabi::ProgressView {
 public:
  ProgressWindowView(QWidget& owner, CWnd& currentFile, CProgressCtrl& bar);

  void SetCurrentFile(const std::string& name) override;
  void SetBarPosition(int32_t position) override;
  void ShowMessage(const std::string& text) override;
  // The errno in words, as a row's reason gives it.
  void ShowFileFailure(const std::string& text, const std::string& path, int error) override;
  void OpenWithShell(const std::string& path) override;

 private:
  QWidget& m_owner;
  CWnd& m_currentFile;
  CProgressCtrl& m_bar;
};
