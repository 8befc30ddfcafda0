// What screen readers are told of controls that say nothing of themselves:
// the settings window's move methods speak as radio buttons (its log options
// stay check boxes), and the main window's folder box and file list carry
// names, as read through Qt's accessibility interfaces.
#include <QAccessible>
#include <QTest>

#include "CSettingsDlg.h"
#include "CSorterDlg.h"
#include "Resource.h"

namespace {

QAccessibleInterface* Spoken(const CDialog& dialog, int id) {
  return QAccessible::queryAccessibleInterface(dialog.ControlWidget(id));
}

}  // namespace

class AccessibleNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void settingsControlsSpeakAsWhatTheyAre_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("role");
    QTest::newRow("copy, then delete") << IDC_METHOD_COPY_DELETE << int(QAccessible::RadioButton);
    QTest::newRow("move directly") << IDC_METHOD_MOVE << int(QAccessible::RadioButton);
    QTest::newRow("save log") << IDC_SAVE_LOG << int(QAccessible::CheckBox);
    QTest::newRow("view log") << IDC_VIEW_LOG << int(QAccessible::CheckBox);
  }

  void settingsControlsSpeakAsWhatTheyAre() {
    QFETCH(int, id);
    QFETCH(int, role);
    CSorterDlg main;
    QVERIFY(main.Create());
    CSettingsDlg settings(&main);
    QVERIFY(settings.Create());
    QAccessibleInterface* control = Spoken(settings, id);
    QVERIFY(control != nullptr);
    QCOMPARE(int(control->role()), role);
    QVERIFY(control->state().checkable);
  }

  void theFolderBoxAndTheFileListHaveNames_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("folder box") << IDC_FOLDER_EDIT << QStringLiteral("整理するフォルダ")
                                << int(QAccessible::EditableText);
    QTest::newRow("file list") << IDC_FILE_LIST << QStringLiteral("ファイル一覧") << int(QAccessible::Table);
  }

  void theFolderBoxAndTheFileListHaveNames() {
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(int, role);
    CSorterDlg main;
    QVERIFY(main.Create());
    QAccessibleInterface* control = Spoken(main, id);
    QVERIFY(control != nullptr);
    QCOMPARE(control->text(QAccessible::Name), name);
    QCOMPARE(int(control->role()), role);
  }
};

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
