// What the run needs of the window it runs for: the current-file label, the
// bar, message boxes that wait for OK, and the shell's open request. The
// progress window implements it; tests in memory. Called on the worker thread;
// every call returns after it has taken effect.
#pragma once

#include <cstdint>
#include <string>

#include "files/ErrorWords.h"

namespace zentabi {

class ProgressView {
 public:
  virtual ~ProgressView() = default;

  // name is raw bytes in the active code page.
  virtual void SetCurrentFile(const std::string& name) = 0;
  virtual void SetBarPosition(int32_t position) = 0;
  // text is UTF-8; returns once the user has pressed OK.
  virtual void ShowMessage(const std::string& text) = 0;
  // A message with a line of detail below its text, both UTF-8.
  virtual void ShowNotice(const std::string& text, const std::string& detail) {
    ShowMessage(text + "\n" + detail);
  }
  // A file of the run's own could not be written: text says which and what
  // follows, path is the file (UTF-8), error the errno, shown with the C
  // library's words for it.
  virtual void ShowFileFailure(const std::string& text, const std::string& path, int error) {
    ShowMessage(text + "\n" + path + "\n" + ErrorWords(error));
  }
  // Hands a file to the shell with the "open" verb; the outcome is not used.
  virtual void OpenWithShell(const std::string& path) = 0;
};

}  // namespace zentabi
