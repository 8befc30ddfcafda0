#include "SessionEnd.h"

#include <QApplication>

#include "CDialog.h"
#include "CMoveProgressDlg.h"
#include "SharedState.h"
#include "WindowGlobals.h"

namespace {

// A box the worker raises just as the session ends is gone this soon after.
constexpr int kTickMs = 20;

}  // namespace

SessionEnd::SessionEnd(CDialog& main) : m_main(main), m_watch([this](int) { Begin(); }) {
  m_tick.setInterval(kTickMs);
  connect(&m_tick, &QTimer::timeout, this, [this] { CloseDown(); });
}

void SessionEnd::Begin() {
  if (g_bSessionEnding.exchange(true)) return;
  g_bAbort = 1;
  CloseDown();
  if (m_main.IsWindowCreated()) m_tick.start();
}

void SessionEnd::CloseDown() {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return;
  }
  QWidget* top = QApplication::activeModalWidget();
  if (top == nullptr || top == &m_main) {
    if (m_main.IsWindowCreated()) m_main.EndDialog(IDCANCEL);
    m_tick.stop();
    return;
  }
  // It ends once its worker has stopped at the abort; its rows are told then.
  if (top == g_pProgressDlg) return;
  // The way out of every box and window is its Cancel or No: nothing starts.
  if (auto* dialog = qobject_cast<CDialog*>(top)) {
    dialog->EndDialog(IDCANCEL);
  } else if (auto* other = qobject_cast<QDialog*>(top)) {
    other->reject();
  } else {
    top->close();
  }
}
