// The command line's output: the plan goes to standard output, everything
// else (counts, questions, progress, reasons, the summary) to standard
// error, converted from UTF-8 to the locale's code page; a file name is
// always printed as one escaped line. On a terminal the progress line is
// redrawn in place, and erased before any other line is printed. Any thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "naming/CodePage.h"

namespace zentabi::cli {

class Console {
 public:
  Console(std::FILE* out, std::FILE* err, const CodePage& codePage);

  std::FILE* Out() const { return m_out; }
  const CodePage& Page() const { return m_codePage; }
  bool ErrorIsTerminal() const { return m_errorIsTerminal; }

  // Prints UTF-8 text, which may hold several lines, and ends it with a
  // newline.
  void PrintLines(std::string_view utf8);
  // Prints one line: the name escaped (its bytes in the code page), ": ",
  // then the UTF-8 text.
  void PrintNameLine(std::string_view name, std::string_view utf8);
  // Prints text without a newline, so the answer is typed on the same line.
  void Ask(std::string_view utf8);
  // Draws the progress line over the previous one; does nothing when
  // standard error is not a terminal.
  void DrawProgress(std::string_view utf8);
  void ClearProgress();

 private:
  void ClearProgressLocked();
  void Write(const std::string& bytes);

  std::FILE* m_out;
  std::FILE* m_err;
  const CodePage& m_codePage;
  bool m_errorIsTerminal;
  std::mutex m_mutex;
  bool m_progressShown = false;
};

}  // namespace zentabi::cli
