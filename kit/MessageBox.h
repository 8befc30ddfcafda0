// Message boxes in the platform's manner: OK, OK/Cancel, Yes/No or
// Yes/No/Cancel with Japanese button texts, an icon only when the style asks
// for one, a chosen default button, modal to the owner's window and shown
// over it (OwnedWindow.h). The answer is IDOK, IDCANCEL, IDYES or IDNO.
//
// Threads: any. Off the UI thread the UI thread shows the box while the
// caller waits for the answer; the UI thread must not be waiting for that
// caller meanwhile.
//
// Tests answer boxes through MessageBoxSeam instead of showing them.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "KitConstants.h"

// Owner: the active window; caption: the application's name.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);
// An empty caption stands for the application's name.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type);

namespace kit {

struct ShownMessageBox {
  QString text;
  QString caption;
  unsigned type = MB_OK;
  QPointer<QWidget> owner;  // the window the box was modal to, if any
  bool shownOnUiThread = false;
  bool askedFromUiThread = false;
};

// While answers are queued, each box takes the next one instead of showing.
// During a queued answer the owner's window is disabled, as the real box's
// modality would block it. Every box, answered here or shown, is recorded.
class MessageBoxSeam {
 public:
  using Answerer = std::function<int(const ShownMessageBox&)>;

  static void SetNextAnswer(int answer);
  // The answerer runs on the UI thread while the box stands in, e.g. to try
  // the owner's buttons.
  static void SetNextAnswer(Answerer answerer);
  static std::vector<ShownMessageBox> Shown();
  static void Reset();
};

}  // namespace kit
