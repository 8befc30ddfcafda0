/*
 * Gives a widget's text one interface for the UI thread and workers. m_textMutex guards
 * m_lastText, the text a worker reads back, and m_pendingText, which waits to be shown. A worker's
 * SetWindowText stores both and requests an update, which reaches the widget through
 * ApplyPendingText and ApplyText.
 */
#include "CWnd.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "CoalescedUpdate.h"
#include "UiThread.h"

CWnd::CWnd() : m_textUpdate(std::make_unique<kit::CoalescedUpdate>([this] { ApplyPendingText(); })) {}

CWnd::~CWnd() = default;

void CWnd::Attach(QWidget* widget, int id) {
  m_widget = widget;
  m_id = id;
  if (widget != nullptr) {
    std::lock_guard lock(m_textMutex);
    // Lets a worker read the widget's initial text before anything has been set through this
    // wrapper.
    m_lastText = ReadWidgetText();
  }
  OnAttach();
}

void CWnd::Detach() {
  // Runs before the pointer is cleared because overrides still need Widget(), as CListCtrl does to
  // take its model off the view.
  OnDetach();
  m_widget = nullptr;
}

void CWnd::EnableWindow(bool enable) {
  if (m_widget) m_widget->setEnabled(enable);
}

bool CWnd::IsWindowEnabled() const {
  return m_widget && m_widget->isEnabled();
}

void CWnd::ShowWindow(bool show) {
  if (m_widget) m_widget->setVisible(show);
}

void CWnd::SetFocus() {
  if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetWindowText(const QString& text) {
  if (kit::IsUiThread()) {
    {
      std::lock_guard lock(m_textMutex);
      m_lastText = text;
      m_hasPendingText = false;  // a worker's older text must not land after this one
    }
    // Called with the mutex released: setting an edit's text runs its change handlers at once, and
    // one that calls SetWindowText on this wrapper would deadlock.
    ApplyText(text);
    return;
  }
  {
    std::lock_guard lock(m_textMutex);
    m_lastText = text;
    m_pendingText = text;
    m_hasPendingText = true;
  }
  m_textUpdate->Request();
}

QString CWnd::GetWindowText() const {
  // Reading the widget picks up what the user typed, which m_lastText doesn't follow.
  if (kit::IsUiThread() && m_widget) return ReadWidgetText();
  std::lock_guard lock(m_textMutex);
  return m_lastText;
}

void CWnd::ApplyPendingText() {
  QString text;
  {
    std::lock_guard lock(m_textMutex);
    // A UI thread call may have cancelled the text since the request. If a worker sets "1", "2"
    // and "3" before the update runs, only "3" is shown.
    if (!m_hasPendingText) return;
    text = m_pendingText;
    m_hasPendingText = false;
  }
  ApplyText(text);
}

void CWnd::ApplyText(const QString& text) {
  if (!m_widget) return;
  if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data())) {
    const bool unchanged = edit->text() == text;
    edit->setText(text);
    // QLineEdit emits textChanged only for a real change, so the notification for an equal text is
    // raised by hand.
    if (unchanged) emit edit->textChanged(text);
  } else if (auto* label = qobject_cast<QLabel*>(m_widget.data())) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data())) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(m_widget.data())) {
    group->setTitle(text);
  } else {
    m_widget->setWindowTitle(text);
  }
}

QString CWnd::ReadWidgetText() const {
  if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data())) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(m_widget.data())) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data())) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(m_widget.data())) return group->title();
  return m_widget ? m_widget->windowTitle() : QString();
}
