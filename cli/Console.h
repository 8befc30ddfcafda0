// Where the command line speaks: the plan on standard output, everything
// else (counts, questions, progress, reasons, the summary) on standard
// error, in the locale's code page (texts come in UTF-8), a name always as
// one escaped terminal line. The progress line is redrawn in place on a
// terminal and taken away before any other line is said. Any thread.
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

  // Lines of UTF-8 text, each ending in a newline.
  void PrintLines(std::string_view utf8);
  // A name as one line shows it (bytes in the code page), ": ", then words.
  void PrintNameLine(std::string_view name, std::string_view utf8);
  // Text left open for an answer on the same line.
  void Ask(std::string_view utf8);
  // The progress line, drawn over the last one; nothing where standard
  // error is no terminal.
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
