// How a dialog answers the keyboard, its buttons, menus and timers, and how
// it ends: Enter presses the default button only, Escape and the close box
// go to OnCancel, DoModal returns EndDialog's code, OnDestroy comes last.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>

#include "CDialog.h"
#include "CMenu.h"
#include "CWnd.h"
#include "HelpFile.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ShellOpen.h"
#include "WidgetTestSupport.h"

namespace {

using kit::ControlKind;
using kit::ControlTemplate;
using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;

// Runs small dialogs built from templates and compares the order in which their hooks are called.
// ProbeDialog overrides the hooks, writes each call into events and then passes most of them on to
// CDialog; flags and callbacks let a test hold the window open or act from inside a hook. Most
// tests create a dialog without a loop, send keys, clicks or commands, and compare the whole list,
// so an extra call fails as surely as a missing one. Others use DoModal and end it from a timer or
// during initialisation.
constexpr int kOtherButton = 50;
constexpr int kEdit = 60;

// The order matters: OK is the first tab stop and the other button the second, which the focus
// test relies on.
constexpr std::array kWithDefaultControls{
    ControlTemplate{IDOK, ControlKind::kPushButton, kit::kDefault | kit::kTabStop, "OK", 5, 40, 40, 14},
    ControlTemplate{kOtherButton, ControlKind::kPushButton, kit::kTabStop, "other", 50, 40, 40, 14},
    ControlTemplate{kEdit, ControlKind::kEdit, kit::kBorder | kit::kTabStop, "", 5, 5, 90, 12},
};
constexpr kit::DialogTemplate kWithDefault{9100,
                                           "with default",
                                           100,
                                           60,
                                           "ＭＳ Ｐゴシック",
                                           9,
                                           kit::kCaption | kit::kSysMenu | kit::kModalFrame,
                                           IDR_MAIN_MENU,
                                           kWithDefaultControls};

// No button has kDefault, and the only push button is IDCANCEL. An Enter that pressed the focused
// button would therefore record "cancel", which cannot be mistaken for the expected "ok".
constexpr std::array kWithoutDefaultControls{
    ControlTemplate{IDCANCEL, ControlKind::kPushButton, kit::kTabStop, "中止", 30, 40, 40, 14},
    ControlTemplate{kEdit, ControlKind::kEdit, kit::kBorder | kit::kTabStop, "", 5, 5, 90, 12},
};
constexpr kit::DialogTemplate kWithoutDefault{9101,
                                              "without default",
                                              100,
                                              60,
                                              "ＭＳ Ｐゴシック",
                                              9,
                                              kit::kCaption | kit::kSysMenu | kit::kModalFrame,
                                              0,
                                              kWithoutDefaultControls};

// Records every hook the kit calls, in order.
class ProbeDialog : public CDialog {
 public:
  // Commands are bound to handlers by id, whether a button or a menu sends them; MapUpdate binds
  // the edit box's change notification instead.
  explicit ProbeDialog(const kit::DialogTemplate& dialogTemplate) : CDialog(dialogTemplate) {
    MapCommand(kOtherButton, &ProbeDialog::OnOther);
    MapCommand(IDM_SETTINGS, &ProbeDialog::OnSettingsCommand);
    MapUpdate(kEdit, &ProbeDialog::OnEditUpdate);
  }

  QStringList events;
  // With this set, the base OnOK is not called, so the window stays open and the list ends at "ok"
  // without a "destroy". keepOpenOnCancel does the same for OnCancel.
  bool keepOpenOnOk = false;
  bool keepOpenOnCancel = false;
  // Must be set before Create or DoModal, since it runs inside OnInitDialog. It is called after
  // the base class has done its part, and stays set for a later run.
  std::function<void()> atInit;
  std::function<void(int)> atTimer;
  bool controlsGoneAtDestroy = false;

 protected:
  bool OnInitDialog() override {
    events << "init";
    CDialog::OnInitDialog();
    if (atInit) atInit();
    return true;
  }
  void OnOK() override {
    events << "ok";
    if (!keepOpenOnOk) CDialog::OnOK();
  }
  void OnCancel() override {
    events << "cancel";
    if (!keepOpenOnCancel) CDialog::OnCancel();
  }
  void OnTimer(int id) override {
    events << QStringLiteral("timer %1").arg(id);
    if (atTimer) atTimer(id);
  }
  void OnSysCommand(unsigned id) override {
    events << QStringLiteral("system %1").arg(id);
    // The base class turns SC_CLOSE into OnCancel, so closing from the system menu records two
    // events: the system command, then "cancel".
    CDialog::OnSysCommand(id);
  }
  void OnDestroy() override {
    events << "destroy";
    // Looks the edit box up at the moment of the call; a null result shows that the controls went
    // before OnDestroy.
    controlsGoneAtDestroy = GetDlgItem(kEdit) == nullptr;
  }

 private:
  void OnOther() { events << "other"; }
  void OnSettingsCommand() { events << "settings"; }
  void OnEditUpdate() { events << "update"; }
};

}  // namespace

class DialogBehaviourTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before each test. The recorded message boxes are shared by the whole
  // process, and the help test counts them from zero.
  void init() { kit::MessageBoxSeam::Reset(); }

  void enterPressesTheDefaultButtonOnly_data() {
    QTest::addColumn<int>("focusedControl");
    QTest::addColumn<int>("key");
    QTest::newRow("another push button has the focus") << kOtherButton << int(Qt::Key_Return);
    QTest::newRow("the edit box has the focus") << kEdit << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << kOtherButton << int(Qt::Key_Enter);
  }

  // All three rows expect the same list. A missing "other" shows that the focused button was not
  // pressed, and keepOpenOnOk keeps "destroy" out of the comparison.
  void enterPressesTheDefaultButtonOnly() {
    QFETCH(int, focusedControl);
    QFETCH(int, key);
    ProbeDialog dialog(kWithDefault);
    dialog.keepOpenOnOk = true;
    QVERIFY(dialog.Create());
    QWidget* focused = dialog.ControlWidget(focusedControl);
    focused->setFocus();
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(dialog.events, QStringList({"init", "ok"}));
  }

  void enterDoesNothingWhileTheDefaultButtonIsDisabled() {
    ProbeDialog dialog(kWithDefault);
    QVERIFY(dialog.Create());
    // The default button stays the default while disabled, so Enter must neither press it nor fall
    // through to OK or to another button.
    dialog.GetDlgItem(IDOK)->EnableWindow(false);
    QTest::keyClick(dialog.ControlWidget(kEdit), Qt::Key_Return);
    QCOMPARE(dialog.events, QStringList({"init"}));
    QVERIFY(dialog.isVisible());
  }

  void enterSendsOkToAWindowWithoutDefaultButton() {
    ProbeDialog dialog(kWithoutDefault);
    dialog.keepOpenOnOk = true;
    QVERIFY(dialog.Create());
    QWidget* abort = dialog.ControlWidget(IDCANCEL);
    abort->setFocus();
    QTest::keyClick(abort, Qt::Key_Return);
    // The focused button is not pressed: the window can ignore the OK.
    QCOMPARE(dialog.events, QStringList({"init", "ok"}));
    QVERIFY(dialog.isVisible());
  }

  void escapeAndTheCloseBoxGoToOnCancel() {
    ProbeDialog dialog(kWithDefault);
    dialog.keepOpenOnCancel = true;
    QVERIFY(dialog.Create());
    // Three ways to close, each held back by keepOpenOnCancel: Escape gives "cancel", close()
    // gives "cancel", and the system menu gives "system" followed by "cancel".
    QTest::keyClick(dialog.ControlWidget(kEdit), Qt::Key_Escape);
    dialog.close();
    dialog.GetSystemMenu()->FindCommand(SC_CLOSE)->trigger();
    QCOMPARE(dialog.events,
             QStringList({"init", "cancel", "cancel", QString("system %1").arg(SC_CLOSE), "cancel"}));
    QVERIFY(dialog.isVisible());

    // Now the base OnCancel runs, so the same close() ends the dialog with IDCANCEL, removes the
    // controls and records "destroy" last.
    dialog.keepOpenOnCancel = false;
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), IDCANCEL);
    QCOMPARE(dialog.events.last(), QStringLiteral("destroy"));
    QVERIFY(dialog.controlsGoneAtDestroy);
    QVERIFY(!dialog.IsWindowCreated());
  }

  void doModalReturnsEndDialogsCodeAndCanRunAgain() {
    ProbeDialog dialog(kWithDefault);
    // The timer can fire only once DoModal's loop runs, so EndDialog is called from inside the
    // loop and not during initialisation.
    dialog.atInit = [&] { dialog.SetTimer(7, 0, true); };
    dialog.atTimer = [&](int) { dialog.EndDialog(42); };
    QCOMPARE(dialog.DoModal(), 42);
    QCOMPARE(dialog.events, QStringList({"init", "timer 7", "destroy"}));
    QVERIFY(dialog.GetDlgItem(kEdit) == nullptr);

    // atInit is still set, so the second run starts timer 7 again. Only the timer's action
    // changes: IDOK now goes through OnOK, which adds "ok" to the list and makes IDOK the result.
    dialog.events.clear();
    dialog.atTimer = [&](int) { dialog.SendCommand(IDOK); };
    QCOMPARE(dialog.DoModal(), IDOK);
    QCOMPARE(dialog.events, QStringList({"init", "timer 7", "ok", "destroy"}));
  }

  void endDialogDuringInitialisationSkipsTheLoop() {
    ProbeDialog dialog(kWithDefault);
    // The code given before the loop starts is kept: DoModal returns 5, and OnDestroy is still
    // called.
    dialog.atInit = [&] { dialog.EndDialog(5); };
    QCOMPARE(dialog.DoModal(), 5);
    QCOMPARE(dialog.events, QStringList({"init", "destroy"}));
  }

  void missingTemplateRunsNothing() {
    CDialog dialog(4242);
    // No template has this id. DoModal reports that with -1, which differs from the codes the
    // other tests end with, and Create returns false.
    QCOMPARE(dialog.DoModal(), -1);
    QVERIFY(!dialog.Create());
  }

  void periodicTimerRepeatsUntilKilled() {
    ProbeDialog dialog(kWithDefault);
    QVERIFY(dialog.Create());
    int ticks = 0;
    dialog.atTimer = [&](int id) {
      QCOMPARE(id, 3);
      ++ticks;
    };
    QCOMPARE(dialog.SetTimer(3, 1), 3);
    // Three ticks prove that the timer repeats; the wait depends on the count and not on exact
    // timing.
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(dialog.KillTimer(3));
    // KillTimer tells whether a timer was running: true the first time, false once it has gone,
    // and false for 99, which was never set.
    QVERIFY(!dialog.KillTimer(3));
    QVERIFY(!dialog.KillTimer(99));
  }

  void everyTextSetRaisesTheUpdateNotification() {
    ProbeDialog dialog(kWithDefault);
    QVERIFY(dialog.Create());
    dialog.SetDlgItemText(kEdit, "abc");
    // The same text again must still notify. QLineEdit's textChanged stays silent when the text
    // does not change, so that signal alone would give two updates here instead of three.
    dialog.SetDlgItemText(kEdit, "abc");
    // Key_D without Shift types a small d at the end of "abc", giving the third update and the
    // text "abcd".
    QTest::keyClick(dialog.ControlWidget(kEdit), Qt::Key_D);
    QCOMPARE(dialog.events, QStringList({"init", "update", "update", "update"}));
    QCOMPARE(dialog.GetDlgItemText(kEdit), QStringLiteral("abcd"));
  }

  void buttonsAndMenusSendTheirCommands() {
    ProbeDialog dialog(kWithDefault);
    QVERIFY(dialog.Create());
    QTest::mouseClick(dialog.ControlWidget(kOtherButton), Qt::LeftButton);
    dialog.FindMenuCommand(IDM_SETTINGS)->trigger();
    dialog.GetSystemMenu()->AppendMenu(MF_SEPARATOR);
    dialog.GetSystemMenu()->AppendMenu(MF_STRING, IDM_SYS_ABOUT, "about");
    // The added entry arrives as a system command under its own id, 16, and causes no further
    // event, unlike SC_CLOSE.
    dialog.GetSystemMenu()->FindCommand(IDM_SYS_ABOUT)->trigger();
    QCOMPARE(dialog.events, QStringList({"init", "other", "settings", "system 16"}));
  }

  void focusStartsAtTheFirstEnabledTabStop() {
    ProbeDialog dialog(kWithDefault);
    // OK would be the first tab stop. Disabling it during initialisation shows that the focus is
    // chosen after OnInitDialog, so the next button gets it.
    dialog.atInit = [&] { dialog.GetDlgItem(IDOK)->EnableWindow(false); };
    QVERIFY(dialog.Create());
    // QApplication::focusWidget() is null until the window is active, so the comparison has to
    // wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.ControlWidget(kOtherButton));
  }

  void f1OpensTheHelpFileOrSaysItIsMissing() {
    QTemporaryDir folder;
    // The folder is new and empty, so the path names no file until the test creates it below.
    const QString helpPath = folder.filePath("Zentabi.html");
    kit::SetHelpFilePath(helpPath);
    RecordKitSeams();
    ProbeDialog dialog(kWithDefault);
    QVERIFY(dialog.Create());
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // Set before the key press, because the message box comes up while the key is being handled.
    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    QTest::keyClick(dialog.ControlWidget(kEdit), Qt::Key_F1);
    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));
    QVERIFY(kit::MessageBoxSeam::Shown()[0].text.contains(helpPath));
    QVERIFY(kit::MessageBoxSeam::Shown()[0].text.contains(QStringLiteral("見つかりません")));
    QVERIFY(kit::ShellOpenSeam::Requests().empty());

    // An empty file is enough, since only its existence decides between the message and the
    // opening.
    QFile help(helpPath);
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    QTest::keyClick(dialog.ControlWidget(kEdit), Qt::Key_F1);
    QCOMPARE(kit::ShellOpenSeam::Requests().size(), size_t(1));
    QCOMPARE(kit::ShellOpenSeam::Requests()[0].url, QUrl::fromLocalFile(helpPath));
    // Still the one box from the first F1: the second opened the file without a message.
    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));
    // The path and the recording outlast this test's dialog, so both are put back for the tests
    // that follow.
    kit::SetHelpFilePath(QString());
    ReleaseKitSeams();
  }
};

QTEST_MAIN(DialogBehaviourTest)
#include "DialogBehaviourTest.moc"
