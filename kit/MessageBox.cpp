/*
 * Shows modal message boxes for callers on any thread and returns the id of the button chosen.
 * ShowMessageBox() moves to the UI thread, records the request, and then either lets a queued
 * answerer reply or shows a real Qt box. The queue and the record share one static state under a
 * mutex. AfxMessageBox() only finds an owner before taking the same path.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <deque>
#include <mutex>

#include "CWinApp.h"
#include "OwnedWindow.h"
#include "UiThread.h"

namespace {

struct SeamState {
  std::mutex mutex;
  std::deque<kit::MessageBoxSeam::Answerer> answers;
  std::vector<kit::ShownMessageBox> shown;
};

SeamState& Seam() {
  static SeamState state;
  return state;
}

// The answerer is moved out under the lock but run by the caller after it is released, so it can
// itself show a box or use the seam without locking the mutex twice.
bool TakeQueuedAnswer(kit::MessageBoxSeam::Answerer& answerer) {
  std::lock_guard lock(Seam().mutex);
  if (Seam().answers.empty()) return false;
  answerer = std::move(Seam().answers.front());
  Seam().answers.pop_front();
  return true;
}

void Record(const kit::ShownMessageBox& box) {
  std::lock_guard lock(Seam().mutex);
  Seam().shown.push_back(box);
}

QMessageBox::Icon IconFor(unsigned type) {
  // The icon styles are values, not separate bits: 0x30 is the warning, not error and question
  // together. So the masked number is compared whole.
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

class OwnedMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // sizes the box to its text
    kit::PlaceOverOwner(*this);
  }
};

// Splits the style into its fields. MB_YESNO, MB_ICONQUESTION and MB_DEFBUTTON2 make 0x124: 4
// gives the Yes and No buttons, 0x20 the question icon, and 0x100 shifted down gives 1, so No is
// the default.
int ShowRealBox(const kit::ShownMessageBox& request) {
  OwnedMessageBox box(request.owner);
  box.setWindowFlags(kit::kDialogFrame);
  box.setWindowTitle(request.caption);
  box.setText(request.text);
  // Otherwise Qt guesses the format, and a text with something like a tag in it could be shown as
  // rich text.
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconFor(request.type));

  struct Choice {
    int answer;
    const char* text;
    QMessageBox::ButtonRole role;
  };
  std::vector<Choice> choices;
  switch (request.type & 0x0F) {
    case MB_OKCANCEL:
      choices = {{IDOK, "OK", QMessageBox::AcceptRole}, {IDCANCEL, "キャンセル", QMessageBox::RejectRole}};
      break;
    case MB_YESNOCANCEL:
      choices = {{IDYES, "はい(&Y)", QMessageBox::YesRole},
                 {IDNO, "いいえ(&N)", QMessageBox::NoRole},
                 {IDCANCEL, "キャンセル", QMessageBox::RejectRole}};
      break;
    case MB_YESNO:
      choices = {{IDYES, "はい(&Y)", QMessageBox::YesRole}, {IDNO, "いいえ(&N)", QMessageBox::NoRole}};
      break;
    default:
      choices = {{IDOK, "OK", QMessageBox::AcceptRole}};
      break;
  }
  std::vector<QPushButton*> buttons;
  for (const Choice& choice : choices)
    buttons.push_back(box.addButton(QString::fromUtf8(choice.text), choice.role));
  // A default beyond the last button falls back to the last: MB_DEFBUTTON3 on a box with only OK
  // gives index 0.
  const size_t defaultIndex = std::min<size_t>((request.type & 0xF00) >> 8, buttons.size() - 1);
  box.setDefaultButton(buttons[defaultIndex]);
  // QMessageBox's own setWindowModality would make a box modal to its owner a sheet.
  box.QWidget::setWindowModality(request.owner ? Qt::WindowModal : Qt::ApplicationModal);
  box.exec();

  // For buttons added by text, the result of exec() is not one of our ids, so the clicked button
  // is looked up instead. buttons and choices run in the same order, so they share the index.
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return choices[i].answer;
  }
  // Closed without a button: the box's way out.
  return choices.size() == 1 ? IDOK : choices.back().answer;
}

int AnswerFromSeam(const kit::ShownMessageBox& request, const kit::MessageBoxSeam::Answerer& answerer) {
  QWidget* window = request.owner ? request.owner->window() : nullptr;
  // Disables the owner's window while the answerer runs, much as a modal box would block it. A
  // window that was already disabled is not enabled afterwards.
  const bool wasEnabled = window != nullptr && window->isEnabled();
  if (wasEnabled) window->setEnabled(false);
  const int answer = answerer(request);
  if (wasEnabled && window != nullptr) window->setEnabled(true);
  return answer;
}

}  // namespace

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type) {
  const bool askedFromUiThread = kit::IsUiThread();
  int answer = IDCANCEL;
  // The lambda writes to this function's locals, so RunOnUiThread() has to finish it before
  // returning.
  kit::RunOnUiThread([&] {
    kit::ShownMessageBox request{text,
                                 caption.isEmpty() ? AfxGetAppName() : caption,
                                 type,
                                 owner != nullptr ? owner->window() : nullptr,
                                 kit::IsUiThread(),
                                 askedFromUiThread};
    // Recorded before it is answered, so an answerer that looks at Shown() finds its own box
    // there.
    Record(request);
    kit::MessageBoxSeam::Answerer answerer;
    answer = TakeQueuedAnswer(answerer) ? AnswerFromSeam(request, answerer) : ShowRealBox(request);
  });
  return answer;
}

int AfxMessageBox(const QString& text, unsigned type) {
  QWidget* owner = nullptr;
  // Qt's active windows may only be asked for on the UI thread. The order is the modal window, the
  // active one, then the main window; if all are missing, the owner stays null and a real box
  // blocks the whole application.
  kit::RunOnUiThread([&] {
    owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    if (owner == nullptr && AfxGetApp() != nullptr) owner = AfxGetApp()->m_pMainWnd;
  });
  return ShowMessageBox(owner, text, QString(), type);
}

namespace kit {

void MessageBoxSeam::SetNextAnswer(int answer) {
  SetNextAnswer([answer](const ShownMessageBox&) { return answer; });
}

// Adds to the queue and replaces nothing: IDYES and then IDNO answer the next two boxes in that
// order.
void MessageBoxSeam::SetNextAnswer(Answerer answerer) {
  std::lock_guard lock(Seam().mutex);
  Seam().answers.push_back(std::move(answerer));
}

std::vector<ShownMessageBox> MessageBoxSeam::Shown() {
  // Returns a copy made under the lock, which later boxes do not alter.
  std::lock_guard lock(Seam().mutex);
  return Seam().shown;
}

void MessageBoxSeam::Reset() {
  std::lock_guard lock(Seam().mutex);
  // An answer left in the queue would otherwise reply to some later box in place of the user.
  Seam().answers.clear();
  Seam().shown.clear();
}

}  // namespace kit
