// The main window on real folders: the folder text scanned as it is typed,
// picked or set again, the list's columns and the count, Start's state, the
// confirmation before a run, and the plan list the worker reaches. Folders
// whose names their shown text cannot give back are picked, listed, typed
// under and run in both code pages.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "../kit/ByteNames.h"
#include "CFolderBrowser.h"
#include "CMenu.h"
#include "CSorterDlg.h"
#include "CWnd.h"
#include "DisplayCodePage.h"
#include "FolderTreeDialog.h"
#include "MessageBox.h"
#include "OtherUser.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "ShellOpen.h"
#include "WidgetTestSupport.h"
#include "WindowGlobals.h"
#include "files/StateFolder.h"
#include "naming/CodePage.h"
#include "run/Texts.h"

namespace {

using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;

using namespace testing_bytes;
using Row = std::pair<QString, QString>;

// Counts the runs it is asked for, and shows the progress window only for
// real runs.
class TestSorterDlg : public CSorterDlg {
 public:
  // startAsksBeforeRunning compares this with 0 after No and 1 after Yes, so it counts calls to
  // RunProgress and not files moved.
  int progressRuns = 0;
  // While this is false, a Yes moves nothing, so a test can look at the question and the window's
  // state alone. It has to be set before Start is clicked, because the run begins inside that
  // click.
  bool realRuns = false;

 protected:
  // Stands between the confirmation and the progress window. The call is counted first, so a faked
  // run counts as well; the empty WorkOutcome then goes back to the dialog as the result of a run
  // that touched no file.
  WorkOutcome RunProgress() override {
    ++progressRuns;
    return realRuns ? CSorterDlg::RunProgress() : WorkOutcome{};
  }
};

// QVERIFY returns from this helper only: a failure marks the test as failed, but the caller
// carries on. The tests with byte names call the std::string overload instead, whose result they
// check themselves.
void Touch(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
}

// Folder names whose shown text comes back as other bytes: in 932 the NEC and
// IBM duplicates (纊 0xED40 returns as 0xFA5C, ≒ 0x8790 as 0x81E0, ￢ 0xFA54
// as 0x81CA, Ⅰ 0xFA4A as 0x8754), in UTF-8 Shift-JIS bytes, which show as
// replacement characters.
void AddLegacyNames() {
  // The columns are shared by two tests. The typing test fetches only the first three, since it
  // makes files with plain names; the listing test also needs a file name that does not survive
  // conversion, and the text expected in the box.
  QTest::addColumn<QByteArray>("codeset");
  QTest::addColumn<QByteArray>("parent");
  QTest::addColumn<QByteArray>("folder");
  QTest::addColumn<QByteArray>("legacyFile");
  QTest::addColumn<QString>("shown");
  QTest::newRow("932, NEC and IBM duplicates")
      << QByteArray("CP932") << QByteArray("\xFA\x54") << QByteArray("\xED\x40\x87\x90")
      << QByteArray("\xFA\x4A.txt") << QStringLiteral("￢/纊≒/");
  // The parent's first three bytes are not valid UTF-8 and its last, 0x5E, is a plain '^', which
  // gives three replacement characters and a '^'. None of the folder's four bytes is valid, so it
  // shows as four replacement characters.
  QTest::newRow("UTF-8, Shift-JIS names")
      << QByteArray("UTF-8") << QByteArray("\x8E\x8A\x90\x5E") << QByteArray("\x82\xA0\x82\xA2")
      << QByteArray("\x83\x41.txt") << QStringLiteral("\uFFFD\uFFFD\uFFFD^/\uFFFD\uFFFD\uFFFD\uFFFD/");
}

}  // namespace

// Each test gets a new folder tree and a new dialog from init. Setting the folder text may start a
// scan that ends later, so the tests call WaitForScan before they read rows, count or Start's
// state. The dialog also publishes its state in globals such as g_strFolder and g_nFileCount,
// which outlive it and are therefore reset between tests.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;       // files and index folders of an earlier run
  QString m_onlyFolders;  // plain subfolders only
  std::unique_ptr<TestSorterDlg> m_dialog;

  QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(m_dialog->ControlWidget(IDC_FOLDER_EDIT)); }
  bool StartEnabled() const { return m_dialog->GetDlgItem(IDOK)->IsWindowEnabled(); }
  // The number as the window shows it, hence a string. The tests compare g_nFileCount separately,
  // because the label and the global could differ.
  QString Count() const { return m_dialog->GetDlgItemText(IDC_FILE_COUNT); }
  QTableView* List() const { return qobject_cast<QTableView*>(m_dialog->ControlWidget(IDC_FILE_LIST)); }

  // Collects name and index folder of each row in a multiset, so that the order of the list does
  // not matter but a row listed twice does. A row with a result adds one more pair, so comparing
  // with FolderRows() also proves that the result column is blank.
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

  // The plan expected for the files made in init. Both readme files go to R whatever their case,
  // while the half-width name and the one with an underscore take two characters, "ｱｲ" and "_T".
  // The subfolders R and 既存 must not appear.
  static std::multiset<Row> FolderRows() {
    return {{"readme.txt", "R"}, {"Readme2.txt", "R"}, {"あいう.txt", "あ"},
            {"ｱｲｳ.txt", "ｱｲ"},   {"_temp.dat", "_T"},  {"a", "A"}};
  }

 private slots:
  void initTestCase() { UseActiveCodePageForDisplay(); }

  void init() {
    zentabi::SelectActiveCodePage("UTF-8");
    RecordKitSeams();
    CFolderBrowser::ResetSeam();
    // The globals are set to values the dialog does not leave them at, before it is created.
    // initialisationSetsTheWindowUp can then tell that Create() filled in the start folder and
    // switched both log options to 1.
    g_strFolder.clear();
    g_szStartDir.clear();
    g_nFileCount = 0;
    g_bSaveLog = g_bViewLog = 0;

    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QDir root(m_root->path());
    // R is where readme.txt and Readme2.txt will go, so it stands for an index folder that is
    // already there when a run starts; 既存 matches no file's index.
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
    // The dialog goes first, while its folder still exists, and the tree only after it.
    m_dialog.reset();
    // QTemporaryDir removes its tree through QString names, in which bytes that are not valid text
    // are lost. The folders with legacy names are therefore cleared by their byte path before
    // m_root is reset.
    EmptyFolder(m_root->path().toStdString());
    m_root.reset();
    ReleaseKitSeams();
    zentabi::SelectActiveCodePage("UTF-8");
  }

  void initialisationSetsTheWindowUp() {
    QVERIFY(!StartEnabled());
    // The worker reaches the plan through this pointer, as theWorkerReadsAndWritesThePlanRows
    // does.
    QCOMPARE(g_pMainDlg, m_dialog.get());
    QCOMPARE(g_bSaveLog, 1);
    QCOMPARE(g_bViewLog, 1);
    QCOMPARE(QString::fromStdString(g_szStartDir), QDir::currentPath());
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Zentabi"));
    QVERIFY(!m_dialog->windowIcon().isNull());

    QHeaderView* header = List()->horizontalHeader();
    QCOMPARE(List()->model()->columnCount(), 3);
    const QStringList headings{"ファイル名", "作成するフォルダ", "結果"};
    const int widths[] = {130, 110, 130};
    for (int column = 0; column < 3; ++column) {
      QCOMPARE(List()->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
      QCOMPARE(header->sectionSize(column), widths[column]);
    }
    // Ctrl+A then Space checks or clears every row.
    QCOMPARE(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(!header->sectionsClickable());

    QAction* about = m_dialog->GetSystemMenu()->FindCommand(IDM_SYS_ABOUT);
    QVERIFY(about != nullptr);
    QCOMPARE(about->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Zentabi) (&A)..."));
    QVERIFY(m_dialog->FindMenuCommand(IDM_SETTINGS) != nullptr);
    QVERIFY(m_dialog->FindMenuCommand(IDM_ABOUT) != nullptr);
  }

  void aGrownWindowShowsMoreOfTheList() {
    QDir big(m_root->path());
    QVERIFY(big.mkdir("多い"));
    // Eighty rows are meant to overflow the list at its design height; if all of them fitted,
    // growing the window could not show any more.
    for (int file = 0; file < 80; ++file) Touch(big.filePath(QStringLiteral("多い/f%1").arg(file)));
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, big.filePath("多い/"));
    WaitForScan(*m_dialog);
    QCOMPARE(List()->model()->rowCount(), 80);
    // Finds the row under the viewport's lowest pixel. rowAt gives -1 when that pixel lies below
    // the last row; everything is visible then, so the row count, 80 here, stands in as the
    // highest value.
    const auto lastShown = [&] {
      QCoreApplication::processEvents();
      const int row = List()->rowAt(List()->viewport()->height() - 1);
      return row < 0 ? List()->model()->rowCount() : row;
    };
    const int designRows = lastShown();
    const int designColumnsWidth = List()->horizontalHeader()->length();
    const int designWidth = List()->width();
    m_dialog->resize(m_dialog->size() + QSize(200, 300));
    // At least 11 more rows must come into view. If the list takes the whole 300 pixels, that
    // holds for rows up to about 27 pixels high.
    QVERIFY2(lastShown() > designRows + 10, qPrintable(QString::number(lastShown())));
    // The columns keep their widths; the list's room is for more rows and more width.
    QCOMPARE(List()->horizontalHeader()->length(), designColumnsWidth);
    QCOMPARE(List()->width(), designWidth + 200);
  }

  void typingTheFinalSlashListsTheFolder() {
    // Without the final slash the text counts as unfinished and lists nothing, even though the
    // folder exists. That gives an empty list to start from, so the rows seen later come from the
    // one key typed.
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder);
    WaitForScan(*m_dialog);
    QCOMPARE(Count(), QStringLiteral("0"));
    QVERIFY(ShownRows().empty());
    // Moves the cursor to the end without selecting, so that the next key is added to the text and
    // does not replace it.
    Edit()->end(false);
    QTest::keyClick(Edit(), '/');
    WaitForScan(*m_dialog);
    QCOMPARE(ShownRows(), FolderRows());
    QCOMPARE(Count(), QStringLiteral("6"));
    QCOMPARE(g_nFileCount, 6);
    QVERIFY(StartEnabled());
    QCOMPARE(g_strFolder, (m_folder + "/").toStdString());
  }

  void removingTheFinalSlashClearsTheListAndDisablesStart() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_dialog);
    QVERIFY(StartEnabled());
    // The text still names an existing folder after the Backspace, so only the missing slash can
    // empty the list. g_strFolder must follow the text all the same, now without the slash.
    Edit()->end(false);
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    WaitForScan(*m_dialog);
    QVERIFY(ShownRows().empty());
    QCOMPARE(Count(), QStringLiteral("0"));
    QCOMPARE(g_nFileCount, 0);
    QVERIFY(!StartEnabled());
    QCOMPARE(g_strFolder, m_folder.toStdString());
  }

  void aFolderOfPlainSubfoldersListsNothingAndDisablesStart_data() {
    QTest::addColumn<bool>("scanFilesFirst");
    QTest::newRow("after a folder with files") << true;
    QTest::newRow("from the start") << false;
  }

  void aFolderOfPlainSubfoldersListsNothingAndDisablesStart() {
    QFETCH(bool, scanFilesFirst);
    // Listing files first leaves Start enabled, so the second scan has to switch it off. In the
    // other case no folder has been set yet, and Start has to stay off.
    if (scanFilesFirst) m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_dialog);
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_onlyFolders + "/");
    WaitForScan(*m_dialog);
    QVERIFY(ShownRows().empty());
    QCOMPARE(Count(), QStringLiteral("0"));
    // Nothing listed, nothing to start, whatever was listed before.
    QVERIFY(!StartEnabled());
  }

  void aMissingFolderListsNothing() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_root->filePath("無い") + "/");
    WaitForScan(*m_dialog);
    QVERIFY(ShownRows().empty());
    QCOMPARE(Count(), QStringLiteral("0"));
    QVERIFY(!StartEnabled());
  }

  void cancellingThePickerTakesTheTextUpAgain() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_dialog);
    // The file is made after the folder was listed, so it can only appear, as the seventh row, if
    // cancelling the picker really reads the folder again.
    Touch(m_folder + "/new.txt");
    CFolderBrowser::SetNextAnswer(std::nullopt);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    WaitForScan(*m_dialog);
    std::multiset<Row> expected = FolderRows();
    expected.insert({"new.txt", "N"});
    QCOMPARE(ShownRows(), expected);
    QCOMPARE(Count(), QStringLiteral("7"));
    QCOMPARE(CFolderBrowser::TitlesShown(), QStringList{"フォルダを選択して下さい。"});

    // Without the final slash the update clears again.
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder);
    WaitForScan(*m_dialog);
    // The count is 0 already, so an update that never ran would look the same. 99 is a value no
    // scan here gives; finding 0 afterwards proves the update took place.
    g_nFileCount = 99;
    CFolderBrowser::SetNextAnswer(std::nullopt);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    WaitForScan(*m_dialog);
    QCOMPARE(g_nFileCount, 0);
    QVERIFY(ShownRows().empty());
    QCOMPARE(Edit()->text(), m_folder);
  }

  // The real picker, from Select: at the folder in the box, selected, and at
  // home with nothing selected when the box names none. OK takes the folder.
  void thePickerOpensAtTheFolderInTheBoxElseAtHome() {
    const QByteArray oldHome = qgetenv("HOME");
    // Home becomes a folder inside the test's tree, so that the place the picker falls back to is
    // known and can be compared.
    qputenv("HOME", QFile::encodeName(m_onlyFolders));
    QStringList selected, current;
    auto* poll = new QTimer(this);
    // The click on Select does not return while the picker is open. The timer is therefore started
    // beforehand and does its work inside the picker's own event loop, once for each of the two
    // openings.
    connect(poll, &QTimer::timeout, this, [&] {
      auto* picker = qobject_cast<kit::FolderTreeDialog*>(QApplication::activeModalWidget());
      if (picker == nullptr || !picker->isVisible()) return;
      auto* tree = picker->findChild<QTreeWidget*>();
      QString path;
      // Climbs from the current item to the top and puts each name in front, so the items tmp, x
      // and 写真 give "/tmp/x/写真". The top-level item has no parent and ends the loop without adding
      // its own text.
      for (QTreeWidgetItem* item = tree->currentItem(); item != nullptr && item->parent() != nullptr;
           item = item->parent())
        path.prepend("/" + item->text(0));
      current << path;
      selected << QString::fromStdString(picker->SelectedPath());
      // The timer stops at the second picker, before accept() lets the test go on, so it cannot
      // touch a later window.
      if (selected.size() == 2) poll->stop();
      picker->accept();
    });
    poll->start(5);
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_dialog);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    WaitForScan(*m_dialog);
    QCOMPARE(Edit()->text(), m_folder + "/");
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_root->filePath("無い") + "/");
    WaitForScan(*m_dialog);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    WaitForScan(*m_dialog);
    // HOME is put back before the comparisons, because a failed QCOMPARE leaves the test at once
    // and the following tests would run with the changed value.
    qputenv("HOME", oldHome);

    QCOMPARE(current, QStringList({m_folder, m_onlyFolders}));
    // The second picker has home as its current item but reports no selected path: being current
    // and being selected are separate states here.
    QCOMPARE(selected, QStringList({m_folder, QString()}));
    // Accepted with nothing selected is no choice: the text stays.
    QCOMPARE(Edit()->text(), m_root->filePath("無い") + "/");
  }

  void thePickedFolderReplacesTheWholeText_data() {
    QTest::addColumn<bool>("pickedWithSlash");
    QTest::newRow("picked path without a final slash") << false;
    QTest::newRow("picked path ending in a slash") << true;
  }

  void thePickedFolderReplacesTheWholeText() {
    QFETCH(bool, pickedWithSlash);
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, "/somewhere/else");
    WaitForScan(*m_dialog);
    // Selects "omewh" in the old text. If the picked path were only inserted at the selection,
    // parts of "/somewhere/else" would remain around it.
    Edit()->setSelection(2, 5);
    // Both forms have to end with exactly one slash: the slash is added when missing and not
    // doubled when present.
    CFolderBrowser::SetNextAnswer((pickedWithSlash ? m_folder + "/" : m_folder).toStdString());
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    WaitForScan(*m_dialog);
    QCOMPARE(Edit()->text(), m_folder + "/");
    QCOMPARE(g_strFolder, (m_folder + "/").toStdString());
    QCOMPARE(ShownRows(), FolderRows());
    QVERIFY(StartEnabled());
  }

  void aPickedFolderKeepsItsBytesThroughListAndRun_data() { AddLegacyNames(); }

  void aPickedFolderKeepsItsBytesThroughListAndRun() {
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, parent);
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, legacyFile);
    QFETCH(QString, shown);
    zentabi::SelectActiveCodePage(codeset.toStdString());
    const std::string path =
        m_root->path().toStdString() + "/" + parent.toStdString() + "/" + folder.toStdString();
    QVERIFY(MakeFolders(path));
    const std::set<std::string> names{"a.txt", legacyFile.toStdString()};
    for (const std::string& name : names) QVERIFY(Touch(path + "/" + name));

    CFolderBrowser::SetNextAnswer(path);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    WaitForScan(*m_dialog);
    // The folder the program works with is compared byte for byte, and the box separately by its
    // text. Converting that text back would give other bytes, so a path taken from the box would
    // name a different folder.
    QCOMPARE(g_strFolder, path + "/");
    QCOMPARE(Edit()->text(), m_root->path() + "/" + shown);
    QCOMPARE(Count(), QStringLiteral("2"));
    QTRY_COMPARE(List()->model()->rowCount(), 2);
    std::set<std::string> listed;
    // ReadCell gives the name's bytes, whereas the model gives text for display; only the bytes
    // can show that the legacy name came through unchanged.
    for (int32_t row = 0; row < 2; ++row) listed.insert(m_dialog->ReadCell(row, zentabi::kColumnName));
    QCOMPARE(listed, names);
    QVERIFY(StartEnabled());

    // Start, Yes: the files of that very folder move.
    g_szStartDir = m_root->path().toStdString();
    // 0 selects the plain move; the settings window stores 1 for copying and deleting.
    g_nMoveMethod = 0;
    m_dialog->realRuns = true;
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    QTest::mouseClick(m_dialog->ControlWidget(IDOK), Qt::LeftButton);
    QCOMPARE(m_dialog->progressRuns, 1);
    QCOMPARE(g_nFailures, 0);
    // The click on Start returns after the run has ended, so the results are read without waiting.
    // Each file has to be in its index folder and gone from its old place, which also rules out a
    // copy left behind.
    for (int32_t row = 0; row < 2; ++row) {
      const std::string name = m_dialog->ReadCell(row, zentabi::kColumnName);
      const std::string index = m_dialog->ReadCell(row, zentabi::kColumnIndexFolder);
      QCOMPARE(m_dialog->ReadCell(row, zentabi::kColumnResult), std::string("OK"));
      QVERIFY2(Exists(path + "/" + index + "/" + name) && !Exists(path + "/" + name), name.c_str());
    }
  }

  void typingAfterAPickedFolderKeepsItsBytes_data() { AddLegacyNames(); }

  void typingAfterAPickedFolderKeepsItsBytes() {
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, parent);
    QFETCH(QByteArray, folder);
    zentabi::SelectActiveCodePage(codeset.toStdString());
    const std::string path =
        m_root->path().toStdString() + "/" + parent.toStdString() + "/" + folder.toStdString();
    // Both the folder and its subfolder hold one file, so the count is "1" in either. The path and
    // the name b.txt are what tell the two listings apart.
    QVERIFY(MakeFolders(path + "/sub"));
    QVERIFY(Touch(path + "/sub/b.txt"));
    QVERIFY(Touch(path + "/c.txt"));

    CFolderBrowser::SetNextAnswer(path);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    WaitForScan(*m_dialog);
    QCOMPARE(Count(), QStringLiteral("1"));
    Edit()->end(false);
    // The keys go into a text that cannot be turned back into the folder's bytes. The dialog has
    // to keep the bytes of the unchanged part and add only what was typed, or the scan would look
    // in a folder that does not exist.
    QTest::keyClicks(Edit(), "sub/");
    WaitForScan(*m_dialog);
    QCOMPARE(g_strFolder, path + "/sub/");
    QCOMPARE(Count(), QStringLiteral("1"));
    QCOMPARE(m_dialog->ReadCell(0, zentabi::kColumnName), std::string("b.txt"));

    // Taking the final slash away and typing it again.
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    WaitForScan(*m_dialog);
    QCOMPARE(g_strFolder, path + "/sub");
    QCOMPARE(Count(), QStringLiteral("0"));
    QTest::keyClick(Edit(), '/');
    WaitForScan(*m_dialog);
    QCOMPARE(Count(), QStringLiteral("1"));

    // An edit in the parent's name leaves the names after it as they were.
    Edit()->setCursorPosition(m_root->path().size() + 1);
    QTest::keyClick(Edit(), 'x');
    WaitForScan(*m_dialog);
    QCOMPARE(g_strFolder, m_root->path().toStdString() + "/x" + parent.toStdString() + "/" +
                              folder.toStdString() + "/sub/");
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    WaitForScan(*m_dialog);
    QCOMPARE(g_strFolder, path + "/sub/");
    QCOMPARE(Count(), QStringLiteral("1"));

    // A cancelled picker sets the same text again, and the same bytes.
    CFolderBrowser::SetNextAnswer(std::nullopt);
    QTest::mouseClick(m_dialog->ControlWidget(IDC_SELECT), Qt::LeftButton);
    WaitForScan(*m_dialog);
    QCOMPARE(g_strFolder, path + "/sub/");
    QCOMPARE(Count(), QStringLiteral("1"));

    // Text set anew is taken from the text alone.
    const std::string plain = m_root->path().toStdString() + "/plain/";
    QVERIFY(MakeFolders(plain));
    QVERIFY(Touch(plain + "d.txt"));
    // Replaces the whole text from the program, which must drop the bytes remembered from the
    // picker.
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, QString::fromStdString(plain));
    WaitForScan(*m_dialog);
    QCOMPARE(g_strFolder, plain);
    QCOMPARE(Count(), QStringLiteral("1"));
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
    WaitForScan(*m_dialog);
    // The answer is queued before the key or click, because the question is asked and answered
    // inside that call.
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
    // After Yes, Start is off even though the faked run moved nothing: the plan counts as used up
    // once a run has been made. After No it can be started again.
    QCOMPARE(StartEnabled(), answer != IDYES);
    QVERIFY(m_dialog->isVisible());
    // The rows and the count stay as they were.
    QCOMPARE(ShownRows(), FolderRows());
    QCOMPARE(Count(), QStringLiteral("6"));
  }

  // Root with a user's HOME: the question says where root's own journals,
  // log and trash go instead, below its own home; answered no, nothing is
  // made anywhere.
  void startSaysWhereTheStateGoesWhenTheHomeIsAnotherUsers() {
    const std::optional<zentabi::testing::OtherUser> other = zentabi::testing::EnsureOtherUser();
    // Giving a folder to another user needs root and an existing second account, so elsewhere the
    // test is skipped and does not fail.
    if (!other) QSKIP("needs root and the user zentabi-other");
    const QString foreign = m_root->filePath("their-home");
    QVERIFY(QDir().mkpath(foreign));
    QCOMPARE(::chown(QFile::encodeName(foreign).constData(), other->uid, other->gid), 0);
    const QByteArray home = qgetenv("HOME"), state = qgetenv("XDG_STATE_HOME"),
                     data = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(foreign));
    // The XDG variables name their folders directly and would hide the effect of HOME, so they
    // have to be absent for the defaults below the home folder to be used.
    qunsetenv("XDG_STATE_HOME");
    qunsetenv("XDG_DATA_HOME");
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_dialog);
    kit::MessageBoxSeam::SetNextAnswer(IDNO);
    QTest::mouseClick(m_dialog->ControlWidget(IDOK), Qt::LeftButton);
    qputenv("HOME", home);
    qputenv("XDG_STATE_HOME", state);
    qputenv("XDG_DATA_HOME", data);

    // The expected home is looked up by the effective user id and does not depend on HOME, which
    // names the other user's folder during the question.
    const QString own = QFile::decodeName(zentabi::PasswordHome(::geteuid()).c_str());
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].text, QStringLiteral("ファイルの移動を開始しますか？\n\n"
                                           "ホームフォルダが実行中のユーザーのものではないため、"
                                           "代わりに次の場所を使います。\n記録とログ：") +
                                own + QStringLiteral("/.local/state/zentabi\nごみ箱：") + own +
                                QStringLiteral("/.local/share/Trash"));
    // Hidden entries are included because the default places lie below .local, which an ordinary
    // listing would leave out.
    QCOMPARE(QDir(foreign).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  }

  // Another window (or process) runs in the folder: the run says so and
  // does nothing, and the plan stands for when that one is done.
  void aRunRefusedForAHeldFolderLeavesThePlanAndStart() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_dialog);
    const int held = ::open(m_folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(held >= 0);
    // flock locks belong to the open file description, not to the process. The lock taken here
    // therefore also conflicts with one the dialog asks for through its own descriptor, as if
    // another program held the folder.
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    m_dialog->realRuns = true;
    g_szStartDir = m_root->path().toStdString();
    // Two boxes are expected in this order: the confirmation, answered Yes, and then the notice
    // that the folder is in use, closed with OK.
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    QTest::mouseClick(m_dialog->ControlWidget(IDOK), Qt::LeftButton);
    ::close(held);

    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(2));
    QCOMPARE(shown[1].text, QString::fromUtf8(zentabi::texts::kFolderInUse));
    // A refused run differs from a finished one: Start stays on and the results stay blank, so the
    // plan can be started again without another scan.
    QVERIFY(StartEnabled());
    QCOMPARE(ShownRows(), FolderRows());
    QVERIFY(QFile::exists(m_folder + "/readme.txt"));
    QVERIFY(!QFile::exists(m_root->filePath("Zentabi.log")));

    // Once it is free, the same plan runs.
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    QTest::mouseClick(m_dialog->ControlWidget(IDOK), Qt::LeftButton);
    QCOMPARE(g_nFailures, 0);
    QVERIFY(!StartEnabled());
    QVERIFY(QFile::exists(m_folder + "/R/readme.txt"));
  }

  void theRealConfirmationBoxAsksYesOrNo() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_dialog);
    QMessageBox* seen = nullptr;
    QString caption, text, defaultButton;
    QStringList buttons;
    auto* poll = new QTimer(this);
    // No answer is queued in this test, so a real message box opens and blocks the click on Start.
    // The timer reads the box from inside its loop and then presses No to let the click return.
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
    // Only tells whether a box was seen. The box is gone by now, so the pointer must not be
    // followed; what the test compares was copied while the box was open.
    QVERIFY(seen != nullptr);
    QCOMPARE(caption, QStringLiteral("Zentabi"));
    QCOMPARE(text, QStringLiteral("ファイルの移動を開始しますか？"));
    QCOMPARE(defaultButton, QStringLiteral("はい(&Y)"));
    // The order of the buttons depends on the platform's style, so they are sorted before the
    // comparison, which puts いいえ ahead of はい.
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
    // Leaving never asks for confirmation, whichever of the three ways is used.
    QVERIFY(kit::MessageBoxSeam::Shown().empty());
  }

  void theWorkerReadsAndWritesThePlanRows() {
    m_dialog->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_dialog);
    zentabi::PlanList& plan = *g_pMainDlg;
    std::atomic<bool> finished{false};
    std::vector<std::string> names;
    // names is filled by the worker alone and read only after join(), so it needs no lock. Even
    // rows get "OK" and odd rows "NG", which lets a result written to the wrong row be noticed.
    std::thread worker([&] {
      for (int32_t row = 0; row < g_nFileCount; ++row) {
        names.push_back(plan.ReadCell(row, zentabi::kColumnName));
        plan.SetResult(row, row % 2 == 0 ? "OK" : "NG");
      }
      finished = true;
    });
    // Waits with the event loop running, so that anything the worker's calls pass to the window's
    // thread can be handled. Joining straight away would block that thread while the worker is
    // still busy.
    QTRY_VERIFY(finished.load());
    worker.join();
    QCOMPARE(names.size(), size_t(6));
    QCOMPARE(plan.ReadCell(1, zentabi::kColumnResult), std::string("NG"));
    // The plan has the result at once, but the view may take it up only when events are handled,
    // hence the retry. Row 5 was written last, so once it shows "NG", row 4 is compared without
    // waiting.
    QTRY_COMPARE(List()->model()->index(5, 2).data().toString(), QStringLiteral("NG"));
    QCOMPARE(List()->model()->index(4, 2).data().toString(), QStringLiteral("OK"));
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
