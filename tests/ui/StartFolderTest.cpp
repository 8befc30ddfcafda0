// The main window opened with the command line's folder: the folder text,
// list, count and Start are what typing the same folder gives (what the
// picker gives for a name no typing can spell), the log still goes to the
// working folder, and a folder that is not there opens as typed.
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../kit/ByteNames.h"
#include "CFolderBrowser.h"
#include "CSorterDlg.h"
#include "CommandLine.h"
#include "DisplayCodePage.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "naming/CodePage.h"

namespace {

using namespace testing_bytes;

// What the window shows and holds after its folder was set.
struct WindowState {
  QString text;
  std::string folder;
  QString count;
  bool startEnabled = false;
  QStringList rows;  // name and index folder, in list order

  bool operator==(const WindowState&) const = default;
};

char* toString(const WindowState& shown) {
  return qstrdup(QStringLiteral("text %1, count %2, start %3, rows %4")
                     .arg(shown.text, shown.count, shown.startEnabled ? "on" : "off", shown.rows.join('|'))
                     .toUtf8()
                     .constData());
}

int ListedRows(CSorterDlg& dialog) {
  return qobject_cast<QTableView*>(dialog.ControlWidget(IDC_FILE_LIST))->model()->rowCount();
}

// Once the list has its rows (it shows them as a batch).
WindowState ShownBy(CSorterDlg& dialog) {
  QCoreApplication::processEvents();
  WaitForScan(dialog);
  WindowState shown;
  shown.text = qobject_cast<QLineEdit*>(dialog.ControlWidget(IDC_FOLDER_EDIT))->text();
  shown.folder = g_strFolder;
  shown.count = dialog.GetDlgItemText(IDC_FILE_COUNT);
  shown.startEnabled = dialog.GetDlgItem(IDOK)->IsWindowEnabled();
  QAbstractItemModel* model = qobject_cast<QTableView*>(dialog.ControlWidget(IDC_FILE_LIST))->model();
  for (int row = 0; row < model->rowCount(); ++row)
    shown.rows << model->index(row, 0).data().toString() + "/" + model->index(row, 1).data().toString();
  return shown;
}

}  // namespace

class StartFolderTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_oldCurrent;

  // The window opened as the program opens it for these arguments.
  std::unique_ptr<CSorterDlg> OpenedWith(const std::vector<std::string_view>& arguments) {
    const zentabi::CommandLine line = zentabi::ParseCommandLine(arguments, QDir::currentPath().toStdString());
    if (line.action != zentabi::CommandLine::Action::kOpen) return nullptr;
    auto dialog = std::make_unique<CSorterDlg>();
    dialog->SetStartFolder(line.folder);
    if (!dialog->Create()) return nullptr;
    return dialog;
  }

 private slots:
  void initTestCase() { UseActiveCodePageForDisplay(); }

  void init() {
    zentabi::SelectActiveCodePage("UTF-8");
    CFolderBrowser::ResetSeam();
    g_strFolder.clear();
    g_szStartDir.clear();
    g_nFileCount = 0;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath("写真/R"));
    for (const char* name : {"readme.txt", "あいう.txt", "_temp.dat"})
      QVERIFY(Touch(m_root->filePath("写真/").toStdString() + name));
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_root->path()));
  }

  void cleanup() {
    QDir::setCurrent(m_oldCurrent);
    EmptyFolder(m_root->path().toStdString());
    m_root.reset();
  }

  void theFolderGivenShowsAsTyped_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("typed");  // relative to the temporary folder, before the final "/"
    QTest::addColumn<int>("count");
    QTest::newRow("absolute") << "<root>/写真"
                              << "/写真" << 3;
    QTest::newRow("absolute with a final slash") << "<root>/写真/"
                                                 << "/写真" << 3;
    QTest::newRow("relative") << "写真"
                              << "/写真" << 3;
    QTest::newRow("relative, dot slash") << "./写真/"
                                         << "/写真" << 3;
    QTest::newRow("the working folder") << "."
                                        << "" << 0;
    QTest::newRow("not there") << "無い/所"
                               << "/無い/所" << 0;
  }

  void theFolderGivenShowsAsTyped() {
    QFETCH(QString, argument);
    QFETCH(QString, typed);
    QFETCH(int, count);
    argument.replace("<root>", m_root->path());
    const std::string bytes = argument.toStdString();

    std::unique_ptr<CSorterDlg> opened = OpenedWith({bytes});
    QVERIFY(opened);
    QTRY_COMPARE(ListedRows(*opened), count);
    const WindowState byArgument = ShownBy(*opened);
    QCOMPARE(byArgument.count, QString::number(count));
    QCOMPARE(byArgument.rows.size(), count);
    // The log's place is the working folder, not the folder given.
    QCOMPARE(QString::fromStdString(g_szStartDir), m_root->path());
    opened.reset();

    g_strFolder.clear();
    CSorterDlg byHand;
    QVERIFY(byHand.Create());
    byHand.SetDlgItemText(IDC_FOLDER_EDIT, m_root->path() + typed);
    auto* edit = qobject_cast<QLineEdit*>(byHand.ControlWidget(IDC_FOLDER_EDIT));
    edit->end(false);
    QTest::keyClick(edit, '/');
    QTRY_COMPARE(ListedRows(byHand), count);
    QCOMPARE(byArgument, ShownBy(byHand));
  }

  // Shift-JIS bytes in a UTF-8 session: no typing spells them, the picker
  // hands them over as bytes, and so does the command line.
  void aNameInOtherBytesKeepsThem() {
    const std::string folder = m_root->path().toStdString() + "/\x8E\x8A\x90\x5E";
    QVERIFY(MakeFolders(folder));
    QVERIFY(Touch(folder + "/\x83\x41.txt"));
    QVERIFY(Touch(folder + "/b.txt"));

    std::unique_ptr<CSorterDlg> opened = OpenedWith({"\x8E\x8A\x90\x5E"});
    QVERIFY(opened);
    QTRY_COMPARE(ListedRows(*opened), 2);
    const WindowState byArgument = ShownBy(*opened);
    QCOMPARE(byArgument.folder, folder + "/");
    QCOMPARE(byArgument.count, QStringLiteral("2"));
    const std::set<std::string> listed{opened->ReadCell(0, zentabi::kColumnName),
                                       opened->ReadCell(1, zentabi::kColumnName)};
    QCOMPARE(listed, (std::set<std::string>{"\x83\x41.txt", "b.txt"}));
    opened.reset();

    CSorterDlg picked;
    QVERIFY(picked.Create());
    CFolderBrowser::SetNextAnswer(folder);
    QTest::mouseClick(picked.ControlWidget(IDC_SELECT), Qt::LeftButton);
    QTRY_COMPARE(ListedRows(picked), 2);
    QCOMPARE(byArgument, ShownBy(picked));
  }
};

QTEST_MAIN(StartFolderTest)
#include "StartFolderTest.moc"
