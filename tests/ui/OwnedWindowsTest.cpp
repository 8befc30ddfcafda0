// Every box and dialog the program shows over a window: framed like the
// settings window, the owner's window its transient parent (what a Wayland
// compositor places and stacks it by), and centred over the owner. Run
// twice, with window frames and without (tests/CMakeLists.txt).
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "CAboutDlg.h"
#include "CFolderBrowser.h"
#include "CMoveProgressDlg.h"
#include "CSettingsDlg.h"
#include "MessageBox.h"
#include "Resource.h"

namespace {

// A dialog as it stood when it was shown.
struct ShownDialog {
  Qt::WindowFlags flags;
  QWindow* transientParent = nullptr;
  QRect frame;
};

// Records each dialog but the owner as it is shown, and ends one shown
// modally from inside its own loop.
class DialogWatch : public QObject {
 public:
  explicit DialogWatch(const QWidget& owner) : m_owner(owner) { qApp->installEventFilter(this); }
  ~DialogWatch() override { qApp->removeEventFilter(this); }

  const std::vector<ShownDialog>& Shown() const { return m_shown; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    // Sent once the window is shown and its own show event has placed it.
    if (event->type() != QEvent::ShowToParent || dialog == nullptr || !dialog->isWindow() ||
        dialog == &m_owner)
      return false;
    QWindow* window = dialog->windowHandle();
    m_shown.push_back({dialog->windowFlags(), window != nullptr ? window->transientParent() : nullptr,
                       dialog->frameGeometry()});
    if (dialog->isModal())
      QMetaObject::invokeMethod(
          dialog, [dialog] { dialog->done(QDialog::Rejected); }, Qt::QueuedConnection);
    return false;
  }

 private:
  const QWidget& m_owner;
  std::vector<ShownDialog> m_shown;
};

using Open = std::function<void(QWidget& owner)>;

}  // namespace

class OwnedWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Off the screen's middle, so that a dialog centred on the screen is not
    // also centred over it.
    m_owner.setWindowTitle(QStringLiteral("Zentabi"));
    m_owner.setGeometry(40, 30, 620, 540);
    m_owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_owner));
    kit::MessageBoxSeam::Reset();
    CFolderBrowser::ResetSeam();
  }

  void itStandsOverItsOwner_data() {
    QTest::addColumn<Open>("open");
    QTest::newRow("settings") << Open([](QWidget& owner) { CSettingsDlg(&owner).DoModal(); });
    QTest::newRow("about") << Open([](QWidget& owner) { CAboutDlg(&owner).DoModal(); });
    // Made without its loop, whose first tick would start a run.
    QTest::newRow("progress") << Open([](QWidget& owner) {
      CMoveProgressDlg progress(&owner);
      progress.Create();
      progress.EndDialog(IDCANCEL);
    });
    QTest::newRow("folder picker") << Open([](QWidget& owner) {
      std::string path;
      CFolderBrowser(&owner).BrowseForFolder(QStringLiteral("フォルダの選択"), path);
    });
    QTest::newRow("message box") << Open([](QWidget& owner) {
      ShowMessageBox(&owner, QStringLiteral("ファイルを移動しますか？"), QString(),
                     MB_YESNO | MB_ICONQUESTION);
    });
  }

  void itStandsOverItsOwner() {
    QFETCH(Open, open);
    Qt::WindowFlags settingsFrame;
    {
      CSettingsDlg settings(&m_owner);
      QVERIFY(settings.Create());
      settingsFrame = settings.windowFlags();
      settings.EndDialog(IDCANCEL);
    }
    DialogWatch watch(m_owner);
    open(m_owner);

    QCOMPARE(watch.Shown().size(), size_t(1));
    const ShownDialog& shown = watch.Shown().front();
    QCOMPARE(shown.flags, settingsFrame);
    QCOMPARE(shown.transientParent, m_owner.windowHandle());
    const QPoint offCentre = shown.frame.center() - m_owner.frameGeometry().center();
    QVERIFY2(std::abs(offCentre.x()) <= 1 && std::abs(offCentre.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2 off centre").arg(offCentre.x()).arg(offCentre.y())));
  }

 private:
  QWidget m_owner;
};

QTEST_MAIN(OwnedWindowsTest)
#include "OwnedWindowsTest.moc"
