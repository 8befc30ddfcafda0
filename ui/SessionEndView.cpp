/*
 * Forwards calls to the wrapped view: label and bar unconditionally, the rest only while the
 * session-ending flag is clear.
 */
#include "SessionEndView.h"

#include "SharedState.h"

void SessionEndView::SetCurrentFile(const std::string& name) {
  m_window.SetCurrentFile(name);
}

void SessionEndView::SetBarPosition(int32_t position) {
  m_window.SetBarPosition(position);
}

void SessionEndView::ShowMessage(const std::string& text) {
  // The flag is read at each call, so a session ending in mid-run silences the very next message.
  if (!g_bSessionEnding) m_window.ShowMessage(text);
}

void SessionEndView::ShowNotice(const std::string& text, const std::string& detail) {
  if (!g_bSessionEnding) m_window.ShowNotice(text, detail);
}

void SessionEndView::ShowFileFailure(const std::string& text, const std::string& path, int error) {
  if (!g_bSessionEnding) m_window.ShowFileFailure(text, path, error);
}

void SessionEndView::OpenWithShell(const std::string& path) {
  if (!g_bSessionEnding) m_window.OpenWithShell(path);
}
