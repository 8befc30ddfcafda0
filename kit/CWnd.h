// A control of a dialog as the windows see it: a handle onto a widget that
// the dialog built from its template, bound by the dialog itself (GetDlgItem)
// or by a member wrapper through DDX_Control. The widget belongs to the
// dialog; the wrapper never deletes it and goes inert when it is gone.
//
// Threads: everything on the UI thread, except SetWindowText and
// GetWindowText, which another thread may call: the text is stored at once
// and shown by a coalesced update (CoalescedUpdate.h), so a worker never
// waits on the UI.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>

namespace kit {
class CoalescedUpdate;
}

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  void Attach(QWidget* widget, int id);
  void Detach();
  bool IsAttached() const { return !m_widget.isNull(); }
  QWidget* Widget() const { return m_widget.data(); }
  int GetDlgCtrlID() const { return m_id; }

  void EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;
  void ShowWindow(bool show);
  void SetFocus();

  // Setting an edit box's text raises its update notification even when the
  // text is unchanged, as the platform's edit box does.
  void SetWindowText(const QString& text);
  // Off the UI thread: the last text set through this wrapper.
  QString GetWindowText() const;

 protected:
  virtual void OnAttach() {}
  virtual void OnDetach() {}

 private:
  void ApplyText(const QString& text);
  void ApplyPendingText();
  QString ReadWidgetText() const;

  QPointer<QWidget> m_widget;
  int m_id = 0;
  // Shows a worker's text; deleted with the wrapper, which drops it.
  std::unique_ptr<kit::CoalescedUpdate> m_textUpdate;
  mutable std::mutex m_textMutex;
  QString m_lastText;
  QString m_pendingText;
  bool m_hasPendingText = false;
};
