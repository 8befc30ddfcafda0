// The progress view of a run or an undo, quiet once the session ends
// (SessionEnd.h): the label and the bar still follow the worker, but its
// message boxes and the log handed to the shell are dropped, since nobody is
// left to answer or read them. Until then every call goes to the window's
// view as it is. Worker thread, as the view it wraps.
#pragma once

#include "run/ProgressView.h"

class SessionEndView : public zentabi::ProgressView {
 public:
  explicit SessionEndView(zentabi::ProgressView& window) : m_window(window) {}

  void SetCurrentFile(const std::string& name) override;
  void SetBarPosition(int32_t position) override;
  void ShowMessage(const std::string& text) override;
  void ShowNotice(const std::string& text, const std::string& detail) override;
  void ShowFileFailure(const std::string& text, const std::string& path, int error) override;
  void OpenWithShell(const std::string& path) override;

 private:
  zentabi::ProgressView& m_window;
};
