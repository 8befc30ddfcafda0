/*
 * Writes messages, questions and a progress line to the error stream, one thread at a time.
 * Messages and questions take the mutex, erase a progress line that is showing, then write; a flag
 * set by drawing tells them whether there is one.
 */
#include "Console.h"

#include <unistd.h>

#include "NameEscape.h"

namespace zentabi::cli {

Console::Console(std::FILE* out, std::FILE* err, const CodePage& codePage)
    : m_out(out), m_err(err), m_codePage(codePage), m_errorIsTerminal(isatty(fileno(err)) == 1) {}

void Console::Write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), m_err);
  std::fflush(m_err);
}

// The caller holds m_mutex, which is not recursive: calling ClearProgress from a printing method
// would deadlock.
void Console::ClearProgressLocked() {
  if (!m_progressShown) return;
  // Back to the line's start, the rest of it erased.
  Write("\r\x1b[K");
  m_progressShown = false;
}

void Console::PrintLines(std::string_view utf8) {
  const std::lock_guard lock(m_mutex);
  ClearProgressLocked();
  Write(m_codePage.FromUtf8(utf8) + '\n');
}

void Console::PrintNameLine(std::string_view name, std::string_view utf8) {
  const std::lock_guard lock(m_mutex);
  ClearProgressLocked();
  Write(EscapedName(name) + ": " + m_codePage.FromUtf8(utf8) + '\n');
}

void Console::Ask(std::string_view utf8) {
  const std::lock_guard lock(m_mutex);
  ClearProgressLocked();
  Write(m_codePage.FromUtf8(utf8));
}

void Console::DrawProgress(std::string_view utf8) {
  if (!m_errorIsTerminal) return;
  const std::lock_guard lock(m_mutex);
  // Erasing after the text removes the tail of a longer previous line.
  Write("\r" + m_codePage.FromUtf8(utf8) + "\x1b[K");
  m_progressShown = true;
}

void Console::ClearProgress() {
  const std::lock_guard lock(m_mutex);
  ClearProgressLocked();
}

}  // namespace zentabi::cli
