// The main window's check boxes on a real folder: every row listed checked,
// Space and the list's menu (by the keyboard too) leaving rows out, the count
// line and its accessible description saying how many, Start only while a
// row is checked, the question counting them, and the run leaving them where
// they are with 「対象外」 in their Result cells.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "CSorterDlg.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "WidgetTestSupport.h"

namespace {

using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;
using zentabi::testing::Write;

}  // namespace

class ChosenRowsWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;
  std::unique_ptr<CSorterDlg> m_main;

  QTableView* View() const { return qobject_cast<QTableView*>(m_main->ControlWidget(IDC_FILE_LIST)); }
  QString Count() const { return m_main->GetDlgItemText(IDC_FILE_COUNT); }
  QString CountDescription() const {
    return QAccessible::queryAccessibleInterface(m_main->ControlWidget(IDC_FILE_COUNT))
        ->text(QAccessible::Description);
  }
  bool StartEnabled() const { return m_main->GetDlgItem(IDOK)->IsWindowEnabled(); }
  // Each row's box, "x" checked, "-" cleared, as the model shows it.
  QString Boxes() const {
    QCoreApplication::processEvents();
    QString marks;
    for (int row = 0; row < View()->model()->rowCount(); ++row) {
      const QModelIndex cell = View()->model()->index(row, 0);
      marks += cell.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? 'x' : '-';
    }
    return marks;
  }
  int RowOf(const QString& name) const {
    for (int row = 0; row < View()->model()->rowCount(); ++row) {
      if (View()->model()->index(row, 0).data().toString() == name) return row;
    }
    return -1;
  }

  // The list's menu as Shift+F10 opens it: its items' texts and whether each
  // is enabled; choose, when not empty, is the item chosen.
  QStringList MenuByKeyboard(const QString& choose = {}) {
    QStringList items;
    // Looks until the menu is up, then reads it and chooses or closes it.
    QTimer probe;
    probe.setInterval(10);
    connect(&probe, &QTimer::timeout, this, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || !menu->isVisible()) return;
      probe.stop();
      QAction* chosen = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        items << action->text() + (action->isEnabled() ? "" : " (off)");
        if (action->text() == choose) chosen = action;
      }
      if (chosen != nullptr) {
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        menu->close();
      }
    });
    probe.start();
    m_main->activateWindow();
    (void)QTest::qWaitFor([&] { return m_main->isActiveWindow(); });
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_F10, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    return items;
  }

 private slots:
  void init() {
    RecordKitSeams();
    g_nMoveMethod = 0;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath("in"));
    m_folder = m_root->filePath("in");
    for (const char* name : {"alpha.txt", "beta.txt", ".hidden", "gamma.txt"}) Write(m_folder + "/" + name);
    m_main = std::make_unique<CSorterDlg>();
    QVERIFY(m_main->Create());
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    g_szStartDir = m_root->path().toStdString();
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    QTRY_COMPARE(View()->model()->rowCount(), 4);
  }

  void cleanup() {
    m_main.reset();
    m_root.reset();
    ReleaseKitSeams();
  }

  void spaceAndTheMenuLeaveRowsOutAndTheCountAndStartFollow() {
    QCOMPARE(Boxes(), QStringLiteral("xxxx"));
    QCOMPARE(Count(), QStringLiteral("4"));
    QCOMPARE(CountDescription(), QString());
    QVERIFY(StartEnabled());

    View()->setFocus();
    View()->setCurrentIndex(View()->model()->index(RowOf("beta.txt"), 0));
    QTest::keyClick(View(), Qt::Key_Space);
    QCOMPARE(Count(), QStringLiteral("4　（除外 1 件）"));
    QCOMPARE(CountDescription(), QStringLiteral("除外したファイル 1 件は移動しません。"));
    QVERIFY(StartEnabled());

    const QStringList all{"すべて選択(&A)", "すべて解除(&N)", "隠しファイルを除外(&H)"};
    QCOMPARE(MenuByKeyboard("すべて解除(&N)"), all);
    QCOMPARE(Boxes(), QStringLiteral("----"));
    QCOMPARE(Count(), QStringLiteral("4　（除外 4 件）"));
    QVERIFY(!StartEnabled());
    // Enter does not start what has no row to move.
    QTest::keyClick(m_main.get(), Qt::Key_Return);
    QVERIFY(kit::MessageBoxSeam::Shown().empty());

    QCOMPARE(MenuByKeyboard("すべて選択(&A)"), all);
    QCOMPARE(Boxes(), QStringLiteral("xxxx"));
    QCOMPARE(Count(), QStringLiteral("4"));
    QCOMPARE(CountDescription(), QString());
    QVERIFY(StartEnabled());

    MenuByKeyboard("隠しファイルを除外(&H)");
    QString hiddenOnly = QStringLiteral("xxxx");
    hiddenOnly[RowOf(".hidden")] = '-';
    QCOMPARE(Boxes(), hiddenOnly);
    QCOMPARE(Count(), QStringLiteral("4　（除外 1 件）"));
  }

  // A screen reader's user turns a box through the cell's Toggle action:
  // the count line follows, the selection stays as it was.
  void aBoxTurnedByAssistiveTechnologyLeavesItsRowOut() {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(View());
    QVERIFY(list != nullptr && list->tableInterface() != nullptr);
    const int beta = RowOf("beta.txt");
    View()->selectRow(RowOf("alpha.txt"));
    const QModelIndexList selected = View()->selectionModel()->selectedRows();
    QAccessibleInterface* cell = list->tableInterface()->cellAt(beta, 0);
    QVERIFY(cell != nullptr && cell->state().checkable && cell->state().checked);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QString marks = QStringLiteral("xxxx");
    marks[beta] = '-';
    QCOMPARE(Boxes(), marks);
    QVERIFY(!cell->state().checked);
    QCOMPARE(Count(), QStringLiteral("4　（除外 1 件）"));
    QCOMPARE(CountDescription(), QStringLiteral("除外したファイル 1 件は移動しません。"));
    QCOMPARE(View()->selectionModel()->selectedRows(), selected);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(Count(), QStringLiteral("4"));
  }

  void theRunLeavesTheRowsLeftOutAndTheQuestionCountsThem() {
    View()->setFocus();
    View()->setCurrentIndex(View()->model()->index(RowOf("beta.txt"), 0));
    QTest::keyClick(View(), Qt::Key_Space);
    m_main->SendCommand(IDM_UNCHECK_HIDDEN);
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    m_main->SendCommand(IDOK);

    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QVERIFY(!shown.empty());
    // The hidden file left out is neither counted as hidden nor asked No for.
    QCOMPARE(shown[0].text, QStringLiteral("ファイルの移動を開始しますか？\n除外するファイル：2 件"));
    QCOMPARE(shown.size(), size_t(1));  // nothing failed
    QVERIFY(QFile::exists(m_folder + "/beta.txt"));
    QVERIFY(QFile::exists(m_folder + "/.hidden"));
    QVERIFY(!QDir(m_folder + "/B").exists());
    QVERIFY(QFile::exists(m_folder + "/A/alpha.txt"));
    QVERIFY(QFile::exists(m_folder + "/G/gamma.txt"));
    QCoreApplication::processEvents();
    QCOMPARE(View()->model()->index(RowOf("beta.txt"), zentabi::kColumnResult).data().toString(),
             QStringLiteral("対象外"));
    QCOMPARE(View()->model()->index(RowOf("alpha.txt"), zentabi::kColumnResult).data().toString(),
             QStringLiteral("OK"));
    QVERIFY(!StartEnabled());
    // After the run the list's menu has nothing to choose.
    QCOMPARE(MenuByKeyboard(),
             QStringList({"すべて選択(&A) (off)", "すべて解除(&N) (off)", "隠しファイルを除外(&H) (off)"}));
  }
};

QTEST_MAIN(ChosenRowsWindowTest)
#include "ChosenRowsWindowTest.moc"
