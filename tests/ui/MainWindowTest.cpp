// The main window on real folders: the folder text scanned as it is typed,
// picked or set again, the list's columns and the count, Start's state, the
// confirmation before a run, and the plan list the worker reaches.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "CFolderBrowser.h"
#include "CMenu.h"
#include "CSorterDlg.h"
#include "CWnd.h"
#include "MessageBox.h"
#include "Resource.h"
#include "SharedState.h"
#include "WindowGlobals.h"

namespace {

using Row = std::pair<QString, QString>;

// Counts the runs it is asked for instead of showing the progress window.
class TestSorterDlg : public CSorterDlg {
 public:
  int progressRuns = 0;

 protected:
  void RunProgress() override { ++progressRuns; }
};

void Touch(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;       // files and index folders of an earlier run
  QString m_onlyFolders;  // plain subfolders only
  std::unique_ptr<TestSorterDlg> m_dialog;

  QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(m_dialog->ControlWidget(IDC_FOLDER_EDIT)); }
  bool StartEnabled() const { return m_dialog->GetDlgItem(IDOK)->IsWindowEnabled(); }
  QString Count() const { return m_dialog->GetDlgItemText(IDC_FILE_COUNT); }
  QTreeView* List() const { return qobject_cast<QTreeView*>(m_dialog->ControlWidget(IDC_FILE_LIST)); }

  std::multiset<Row> ShownRows() const {
    QCoreApplication::processEvents();
    std::multiset<Row> rows;
    QAbstractItemModel* model = List()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      rows.insert({model->index(row, 0).data().toString(), model->index(row, 1).data().toString()});
      if (!model->index(row, 2).data().toString().isEmpty()) rows.insert({"result", "not empty"});
    }
    return rows;
  }

  static std::multiset<Row> FolderRows() {
    return {{"readme.txt", "R"}, {"Readme2.txt", "R"}, {"あいう.txt", "あ"},
            {"ｱｲｳ.txt", "ｱｲ"},   {"_temp.dat", "_T"},  {"a", "A"}};
  }

 private slots:
  void init() {
    kit::MessageBoxSeam::Reset();
    CFolderBrowser::ResetSeam();
    g_strFolder.clear();
    g_szStartDir.clear();
    g_nFileCount = 0;
    g_bSaveLog = g_bViewLog = 0;

    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QDir root(m_root->path());
    QVERIFY(root.mkpath("写真/R"));
    QVERIFY(root.mkpath("写真/既存"));
    QVERIFY(root.mkpath("空/A"));
    QVERIFY(root.mkpath("空/B"));
    m_folder = root.filePath("写真");
    m_onlyFolders = root.filePath("空");
    for (const char* name : {"readme.txt", "Readme2.txt", "あいう.txt", "ｱｲｳ.txt", "_temp.dat", "a"}) {
      Touch(m_folder + "/" + QString::fromUtf8(name));
    }

    m_dialog = std::make_unique<TestSorterDlg>();
    QVERIFY(m_dialog->Create());
  }

  void cleanup() {
    m_dialog.reset();
    m_root.reset();
  }

  void initialisationSetsTheWindowUp() {
    QVERIFY(!StartEnabled());
    QCOMPARE(g_pMainDlg, m_dialog.get());
    QCOMPARE(g_bSaveLog, 1);
    QCOMPARE(g_bViewLog, 1);
    QCOMPARE(QString::fromStdString(g_szStartDir), QDir::currentPath());
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Zentabi"));
    QVERIFY(!m_dialog->windowIcon().isNull());

    QHeaderView* header = List()->header();
    QCOMPARE(List()->model()->columnCount(), 3);
    const QStringList headings{"ファイル名", "作成するフォルダ", "結果"};
    const int widths[] = {130, 110, 130};
    for (int column = 0; column < 3; ++column) {
      QCOMPARE(List()->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
      QCOMPARE(header->sectionSize(column), widths[column]);
    }
    QCOMPARE(List()->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!header->sectionsClickable());

    QAction* about = m_dialog->GetSystemMenu()->FindCommand(IDM_SYS_ABOUT);
    QVERIFY(about != nullptr);
    QCOMPARE(about->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Zentabi) (&A)..."));
    QVERIFY(m_dialog->FindMenuCommand(IDM_SETTINGS) != nullptr);
    QVERIFY(m_dialog->FindMenuCommand(IDM_ABOUT) != nullptr);
  }

  void typingTheFinalSlashListsTheFolder() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder);
    QCOMPARE(Count(), QStringLiteral("0"));
    QVERIFY(ShownRows().empty());
    Edit()->end(false);
    QTest::keyClick(Edit(), '/');
    QCOMPARE(ShownRows(), FolderRows());
    QCOMPARE(Count(), QStringLiteral("6"));
    QCOMPARE(g_nFileCount, 6);
    QVERIFY(StartEnabled());
    QCOMPARE(g_strFolder, (m_folder + "/").toStdString());
  }

  void removingTheFinalSlashClearsTheListAndDisablesStart() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    QVERIFY(StartEnabled());
    Edit()->end(false);
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    QVERIFY(ShownRows().empty());
    QCOMPARE(Count(), QStringLiteral("0"));
    QCOMPARE(g_nFileCount, 0);
    QVERIFY(!StartEnabled());
    QCOMPARE(g_strFolder, m_folder.toStdString());
  }

  void aFolderOfPlainSubfoldersListsNothingAndLeavesStart_data() {
    QTest::addColumn<bool>("scanFilesFirst");
    QTest::newRow("after a folder with files") << true;
    QTest::newRow("from the start") << false;
  }

  void aFolderOfPlainSubfoldersListsNothingAndLeavesStart() {
    QFETCH(bool, scanFilesFirst);
    if (scanFilesFirst) m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_onlyFolders + "/");
    QVERIFY(ShownRows().empty());
    QCOMPARE(Count(), QStringLiteral("0"));
    QCOMPARE(StartEnabled(), scanFilesFirst);
  }

  void aMissingFolderListsNothing() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_root->filePath("無い") + "/");
    QVERIFY(ShownRows().empty());
    QCOMPARE(Count(), QStringLiteral("0"));
    QVERIFY(!StartEnabled());
  }

  void cancellingThePickerTakesTheTextUpAgain() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    Touch(m_folder + "/new.txt");
    CFolderBrowser::SetNextAnswer(std::nullopt);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    std::multiset<Row> expected = FolderRows();
    expected.insert({"new.txt", "N"});
    QCOMPARE(ShownRows(), expected);
    QCOMPARE(Count(), QStringLiteral("7"));
    QCOMPARE(CFolderBrowser::TitlesShown(), QStringList{"フォルダを選択して下さい。"});

    // Without the final slash the update clears again.
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder);
    g_nFileCount = 99;
    CFolderBrowser::SetNextAnswer(std::nullopt);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    QCOMPARE(g_nFileCount, 0);
    QVERIFY(ShownRows().empty());
    QCOMPARE(Edit()->text(), m_folder);
  }

  void thePickedFolderReplacesTheWholeText_data() {
    QTest::addColumn<bool>("pickedWithSlash");
    QTest::newRow("picked path without a final slash") << false;
    QTest::newRow("picked path ending in a slash") << true;
  }

  void thePickedFolderReplacesTheWholeText() {
    QFETCH(bool, pickedWithSlash);
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, "/somewhere/else");
    Edit()->setSelection(2, 5);
    CFolderBrowser::SetNextAnswer(pickedWithSlash ? m_folder + "/" : m_folder);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    QCOMPARE(Edit()->text(), m_folder + "/");
    QCOMPARE(g_strFolder, (m_folder + "/").toStdString());
    QCOMPARE(ShownRows(), FolderRows());
    QVERIFY(StartEnabled());
  }

  void startAsksBeforeRunning_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("No from the Start button") << IDNO << false;
    QTest::newRow("Yes from the Start button") << IDYES << false;
    QTest::newRow("Yes from Enter in the folder text") << IDYES << true;
  }

  void startAsksBeforeRunning() {
    QFETCH(int, answer);
    QFETCH(bool, byEnter);
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    kit::MessageBoxSeam::SetNextAnswer(answer);
    if (byEnter) {
      QTest::keyClick(Edit(), Qt::Key_Return);
    } else {
      QTest::mouseClick(m_dialog->ControlWidget(IDOK), Qt::LeftButton);
    }
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].text, QStringLiteral("ファイルの移動を開始しますか？"));
    QCOMPARE(shown[0].caption, QStringLiteral("Zentabi"));
    QCOMPARE(shown[0].type, MB_YESNO | MB_DEFBUTTON1);
    QCOMPARE(shown[0].owner.data(), m_dialog.get());
    QCOMPARE(m_dialog->progressRuns, answer == IDYES ? 1 : 0);
    QCOMPARE(StartEnabled(), answer != IDYES);
    QVERIFY(m_dialog->isVisible());
    // The rows and the count stay as they were.
    QCOMPARE(ShownRows(), FolderRows());
    QCOMPARE(Count(), QStringLiteral("6"));
  }

  void theRealConfirmationBoxAsksYesOrNo() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    QMessageBox* seen = nullptr;
    QString caption, text, defaultButton;
    QStringList buttons;
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      poll->stop();
      seen = box;
      caption = box->windowTitle();
      text = box->text();
      defaultButton = box->defaultButton()->text();
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      QCOMPARE(box->icon(), QMessageBox::NoIcon);
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("いいえ(&N)")) button->click();
      }
    });
    poll->start(5);
    QTest::mouseClick(m_dialog->ControlWidget(IDOK), Qt::LeftButton);
    QVERIFY(seen != nullptr);
    QCOMPARE(caption, QStringLiteral("Zentabi"));
    QCOMPARE(text, QStringLiteral("ファイルの移動を開始しますか？"));
    QCOMPARE(defaultButton, QStringLiteral("はい(&Y)"));
    buttons.sort();
    QCOMPARE(buttons, QStringList({"いいえ(&N)", "はい(&Y)"}));
    QCOMPARE(m_dialog->progressRuns, 0);
    QVERIFY(StartEnabled());
  }

  void exitEndsTheWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
  }

  void exitEndsTheWindow() {
    QFETCH(QString, how);
    if (how == "button") QTest::mouseClick(m_dialog->ControlWidget(IDCANCEL), Qt::LeftButton);
    if (how == "escape") QTest::keyClick(Edit(), Qt::Key_Escape);
    if (how == "close") m_dialog->close();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), IDCANCEL);
    QVERIFY(kit::MessageBoxSeam::Shown().empty());
  }

  void theWorkerReadsAndWritesThePlanRows() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    zentabi::PlanList& plan = *g_pMainDlg;
    std::atomic<bool> finished{false};
    std::vector<std::string> names;
    std::thread worker([&] {
      for (int32_t row = 0; row < g_nFileCount; ++row) {
        names.push_back(plan.ReadCell(row, zentabi::kColumnName));
        plan.SetResult(row, row % 2 == 0 ? "OK" : "NG");
      }
      finished = true;
    });
    QTRY_VERIFY(finished.load());
    worker.join();
    QCOMPARE(names.size(), size_t(6));
    QCOMPARE(plan.ReadCell(1, zentabi::kColumnResult), std::string("NG"));
    QTRY_COMPARE(List()->model()->index(5, 2).data().toString(), QStringLiteral("NG"));
    QCOMPARE(List()->model()->index(4, 2).data().toString(), QStringLiteral("OK"));
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
