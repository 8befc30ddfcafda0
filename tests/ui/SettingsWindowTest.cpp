// The settings window: the options shown as the globals hold them, the two
// radio buttons as one group, save log greying view log without touching its
// check mark, OK storing all three options, Cancel storing none.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "CSettingsDlg.h"
#include "CSorterDlg.h"
#include "MessageBox.h"
#include "Resource.h"
#include "SharedState.h"
#include "run/Options.h"

namespace {

// The initializers below follow this order: {1, 1, 0} is copy and delete, log saved, log not
// viewed. Only method 1 selects copy and delete.
struct OptionValues {
  int32_t method, saveLog, viewLog;
};

// The options are process-wide globals that outlive each test, so a test sets them before it
// creates the window it checks.
void SetOptions(OptionValues values) {
  g_nMoveMethod = values.method;
  g_bSaveLog = values.saveLog;
  g_bViewLog = values.viewLog;
}

bool Checked(const CSettingsDlg& dialog, int id) {
  return dialog.IsDlgButtonChecked(id) == 1;
}

// GetDlgItem's result is used without a null check, so id must name a control of the window.
bool Enabled(const CSettingsDlg& dialog, int id) {
  return dialog.GetDlgItem(id)->IsWindowEnabled();
}

// Qt may ignore a click at the centre of a check box or radio button wider than its text, so the
// click lands near the top left corner.
void Click(CSettingsDlg& dialog, int id) {
  QTest::mouseClick(dialog.ControlWidget(id), Qt::LeftButton, {}, QPoint(5, 5));
}

using Action = std::function<void(CSettingsDlg&)>;

}  // namespace

// Lets the test tables carry OptionValues through addColumn and QFETCH. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(OptionValues)

class SettingsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { kit::MessageBoxSeam::Reset(); }

  // The "move, nothing" row below gives the same zeros to a window without a main window and finds
  // both log boxes clear. The checks expected here therefore come with the main window, which has
  // to be created first.
  void aFreshStartShowsDirectMoveAndBothLogOptions() {
    SetOptions({0, 0, 0});  // as at process start
    CSorterDlg main;
    QVERIFY(main.Create());
    CSettingsDlg dialog(&main);
    QVERIFY(dialog.Create());
    QVERIFY(Checked(dialog, IDC_METHOD_MOVE));
    QVERIFY(!Checked(dialog, IDC_METHOD_COPY_DELETE));
    QVERIFY(Checked(dialog, IDC_SAVE_LOG));
    QVERIFY(Checked(dialog, IDC_VIEW_LOG));
    QVERIFY(Enabled(dialog, IDC_VIEW_LOG));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("設定"));
  }

  void theWindowShowsTheOptions_data() {
    QTest::addColumn<OptionValues>("options");
    QTest::addColumn<bool>("copyChecked");
    QTest::addColumn<bool>("viewEnabled");
    QTest::newRow("copy, log, view") << OptionValues{1, 1, 1} << true << true;
    QTest::newRow("copy, log, no view") << OptionValues{1, 1, 0} << true << true;
    // Whether view log can be used follows save log alone, while its check follows its own option:
    // {0, 0, 1} shows it checked and greyed.
    QTest::newRow("move, no log, view kept greyed") << OptionValues{0, 0, 1} << false << false;
    QTest::newRow("move, nothing") << OptionValues{0, 0, 0} << false << false;
    QTest::newRow("method other than 1 moves directly") << OptionValues{2, 1, 1} << false << true;
  }

  void theWindowShowsTheOptions() {
    QFETCH(OptionValues, options);
    QFETCH(bool, copyChecked);
    QFETCH(bool, viewEnabled);
    SetOptions(options);
    CSettingsDlg dialog;
    QVERIFY(dialog.Create());
    QCOMPARE(Checked(dialog, IDC_METHOD_COPY_DELETE), copyChecked);
    QCOMPARE(Checked(dialog, IDC_METHOD_MOVE), !copyChecked);
    QCOMPARE(Checked(dialog, IDC_SAVE_LOG), options.saveLog == 1);
    QCOMPARE(Checked(dialog, IDC_VIEW_LOG), options.viewLog == 1);
    QCOMPARE(Enabled(dialog, IDC_VIEW_LOG), viewEnabled);
  }

  void uncheckingSaveLogGreysViewLogButKeepsItsCheck() {
    SetOptions({0, 1, 1});
    CSettingsDlg dialog;
    QVERIFY(dialog.Create());
    Click(dialog, IDC_SAVE_LOG);
    QVERIFY(!Checked(dialog, IDC_SAVE_LOG));
    QVERIFY(!Enabled(dialog, IDC_VIEW_LOG));
    QVERIFY(Checked(dialog, IDC_VIEW_LOG));
    Click(dialog, IDC_SAVE_LOG);
    QVERIFY(Enabled(dialog, IDC_VIEW_LOG));
    QVERIFY(Checked(dialog, IDC_VIEW_LOG));
    // The keyboard's way through the check box does the same.
    dialog.ControlWidget(IDC_SAVE_LOG)->setFocus();
    // The third toggle of save log: the two clicks took it off and on again, so the space bar
    // leaves it off and 0 is what OK stores.
    QTest::keyClick(dialog.ControlWidget(IDC_SAVE_LOG), Qt::Key_Space);
    QVERIFY(!Enabled(dialog, IDC_VIEW_LOG));
    QVERIFY(Checked(dialog, IDC_VIEW_LOG));

    Click(dialog, IDOK);
    QCOMPARE(dialog.result(), IDOK);
    QVERIFY(!dialog.IsWindowCreated());
    QCOMPARE(g_nMoveMethod, 0);
    QCOMPARE(g_bSaveLog, 0);
    QCOMPARE(g_bViewLog, 1);  // stored although greyed
    // The stored 1 for view log has no effect while save log is 0, so the log is not opened at the
    // end.
    QVERIFY(!zentabi::CurrentOptions().OpenLogAtEnd());
  }

  void okStoresAllThreeOptions_data() {
    QTest::addColumn<Action>("confirm");
    QTest::newRow("設定 button") << Action([](CSettingsDlg& d) { Click(d, IDOK); });
    // The key goes to the dialog itself, not to a button, so this row covers the window's own
    // handling of Enter.
    QTest::newRow("Enter") << Action([](CSettingsDlg& d) { QTest::keyClick(&d, Qt::Key_Return); });
  }

  // Runs there and back: {0, 1, 1} becomes {1, 1, 0}, then a second window returns it to {0, 1,
  // 1}. Each changed option is thus stored in both directions.
  void okStoresAllThreeOptions() {
    QFETCH(Action, confirm);
    SetOptions({0, 1, 1});
    CSettingsDlg dialog;
    QVERIFY(dialog.Create());
    Click(dialog, IDC_METHOD_COPY_DELETE);
    QVERIFY(!Checked(dialog, IDC_METHOD_MOVE));  // one group
    Click(dialog, IDC_VIEW_LOG);
    confirm(dialog);
    QCOMPARE(dialog.result(), IDOK);
    QCOMPARE(g_nMoveMethod, 1);
    QCOMPARE(g_bSaveLog, 1);
    QCOMPARE(g_bViewLog, 0);

    // And back: the window opens on what was stored.
    CSettingsDlg again;
    QVERIFY(again.Create());
    QVERIFY(Checked(again, IDC_METHOD_COPY_DELETE));
    Click(again, IDC_METHOD_MOVE);
    QVERIFY(!Checked(again, IDC_METHOD_COPY_DELETE));
    Click(again, IDC_VIEW_LOG);
    confirm(again);
    QCOMPARE(g_nMoveMethod, 0);
    QCOMPARE(g_bViewLog, 1);
  }

  void cancelStoresNothing_data() {
    QTest::addColumn<Action>("cancel");
    QTest::newRow("ｷｬﾝｾﾙ button") << Action([](CSettingsDlg& d) { Click(d, IDCANCEL); });
    QTest::newRow("Escape") << Action([](CSettingsDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    QTest::newRow("close box") << Action([](CSettingsDlg& d) { d.close(); });
  }

  // All three controls are changed, so a Cancel that stored them would turn {1, 1, 0} into {0, 0,
  // 1} and fail each of the last three comparisons.
  void cancelStoresNothing() {
    QFETCH(Action, cancel);
    SetOptions({1, 1, 0});
    CSettingsDlg dialog;
    QVERIFY(dialog.Create());
    Click(dialog, IDC_METHOD_MOVE);
    Click(dialog, IDC_VIEW_LOG);
    // Save log comes last: once it is cleared, view log is greyed and would ignore its click.
    Click(dialog, IDC_SAVE_LOG);
    cancel(dialog);
    QCOMPARE(dialog.result(), IDCANCEL);
    QVERIFY(!dialog.IsWindowCreated());
    QCOMPARE(g_nMoveMethod, 1);
    QCOMPARE(g_bSaveLog, 1);
    QCOMPARE(g_bViewLog, 0);
  }

  void theSettingsCommandRunsTheWindowInFrontOfTheMainWindow() {
    SetOptions({0, 0, 0});
    CSorterDlg main;
    QVERIFY(main.Create());
    bool modalToMain = false;
    // Answers the window from inside its own loop.
    auto* poll = new QTimer(this);
    // The locals captured by reference stay alive while the timer fires inside trigger(), which
    // returns only after the window has closed. A tick that finds no settings window active leaves
    // the timer running for the next one.
    connect(poll, &QTimer::timeout, [&, poll] {
      auto* dialog = dynamic_cast<CSettingsDlg*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      // Stopped before the clicks so that no later tick answers again. The timer is inside its own
      // signal here, hence deleteLater rather than delete.
      poll->stop();
      poll->deleteLater();
      modalToMain = dialog->parentWidget() == &main && dialog->windowModality() == Qt::ApplicationModal;
      Click(*dialog, IDC_METHOD_COPY_DELETE);
      Click(*dialog, IDOK);
    });
    // Has to start before trigger(), which blocks in the window's loop; started afterwards,
    // nothing would answer the window.
    poll->start(5);
    main.FindMenuCommand(IDM_SETTINGS)->trigger();
    QVERIFY(modalToMain);
    QCOMPARE(g_nMoveMethod, 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
