// Before Start, on real folders: a row's index folder typed with F2 is
// checked on the spot (a name it cannot be is refused in words, the cell
// keeping its folder), the row is marked again for the folder typed, and a
// change of index style keeps it; a clash gets a column of its own, shown
// only while some row clashes, whose drop-down (F4) sets what the row does;
// the start question counts each choice, and the run reads both.
#include <unistd.h>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "CSettingsDlg.h"
#include "CSorterDlg.h"
#include "DisplayCodePage.h"
#include "ListCellProbe.h"
#include "MessageBox.h"
#include "PlanMarks.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "WidgetTestSupport.h"
#include "naming/CodePage.h"
#include "plan/ChosenIndexFolder.h"
#include "plan/MoveMethod.h"

namespace {

using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;
using zentabi::testing::Write;

using namespace zentabi;

constexpr char kConfirmStart[] = "ファイルの移動を開始しますか？";

class CountingSorterDlg : public CSorterDlg {
 public:
  int runs = 0;

 protected:
  WorkOutcome RunProgress() override {
    ++runs;
    return WorkOutcome{};
  }
};

}  // namespace

class ChosenFolderTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;
  std::unique_ptr<CountingSorterDlg> m_main;

  QTableView* View() const { return qobject_cast<QTableView*>(m_main->ControlWidget(IDC_FILE_LIST)); }
  QString Text(int row, int column) const {
    QCoreApplication::processEvents();
    return View()->model()->index(row, column).data().toString();
  }
  // The editor open now: a closed one lingers hidden until deleted.
  template <typename Editor>
  Editor* Open() const {
    for (Editor* editor : View()->findChildren<Editor*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }
  int Columns() const { return View()->model()->columnCount(); }
  int ClashColumn() const {
    for (int column = 0; column < Columns(); ++column)
      if (View()->model()->headerData(column, Qt::Horizontal).toString() == QStringLiteral("同名のとき"))
        return column;
    return -1;
  }
  int RowOf(const QString& name) const {
    for (int row = 0; row < View()->model()->rowCount(); ++row)
      if (Text(row, kColumnName) == name) return row;
    return -1;
  }

  void List() {
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    QTRY_COMPARE(View()->model()->rowCount(), g_nFileCount);
  }

  void Select(int row) {
    View()->setFocus();
    View()->setCurrentIndex(View()->model()->index(row, kColumnName));
  }

  // Types folder into the row's cell as a user does: F2, the text, Enter.
  void Type(int row, const QString& folder) {
    Select(row);
    QTest::keyClick(View(), Qt::Key_F2);
    auto* editor = Open<QLineEdit>();
    QVERIFY(editor != nullptr);
    // What an input method hands the box, as typed keys cannot spell kana.
    editor->clear();
    editor->insert(folder);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(Open<QLineEdit>() == nullptr);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // Opens the row's drop-down with F4 and takes the item moves down from the current one.
  void Choose(int row, int moves) {
    Select(row);
    QTest::keyClick(View(), Qt::Key_F4);
    auto* box = Open<QComboBox>();
    QVERIFY(box != nullptr);
    QTRY_VERIFY(box->view()->isVisible());
    for (int i = 0; i < moves; ++i) QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(Open<QComboBox>() == nullptr);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  QString StartQuestion() {
    kit::MessageBoxSeam::Reset();
    kit::MessageBoxSeam::SetNextAnswer(IDNO);
    m_main->SendCommand(IDOK);
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    return shown.size() == 1 ? shown[0].text : QStringLiteral("<%1 boxes>").arg(shown.size());
  }

  void ChooseMethod(int methodButton) {
    QTimer::singleShot(0, this, [methodButton] {
      auto* settings = dynamic_cast<CSettingsDlg*>(QApplication::activeModalWidget());
      QVERIFY(settings != nullptr);
      QTest::mouseClick(settings->ControlWidget(methodButton), Qt::LeftButton, {}, QPoint(5, 5));
      QTest::mouseClick(settings->ControlWidget(IDOK), Qt::LeftButton);
    });
    m_main->SendCommand(IDM_SETTINGS);
  }

 private slots:
  void initTestCase() { UseActiveCodePageForDisplay(); }

  void init() {
    SelectActiveCodePage("UTF-8");
    RecordKitSeams();
    g_nMoveMethod = kMoveDirectly;
    g_indexStyle = kDefaultIndexStyle;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_folder = m_root->filePath("整理");
    QVERIFY(QDir().mkpath(m_folder + "/plain"));
    QVERIFY(QDir().mkpath(m_folder + "/other"));
    for (const char* name :
         {"apple.txt", "banana.txt", "zebra.txt", "かめ.txt", "plain/zebra.txt", "other/zebra.txt"})
      Write(m_folder + "/" + name);
    m_main = std::make_unique<CountingSorterDlg>();
    QVERIFY(m_main->Create());
    g_szStartDir = m_root->path().toStdString();
    List();
    QCOMPARE(g_nFileCount, 4);
  }

  void cleanup() {
    SelectActiveCodePage("UTF-8");
    m_main.reset();
    m_root.reset();
    ReleaseKitSeams();
    g_nMoveMethod = kMoveDirectly;
    g_indexStyle = kDefaultIndexStyle;
  }

  // A clash shows before Start, in a column beside the folder that comes
  // and goes with it; a folder with no clash has the design's columns.
  void aTypedFolderIsMarkedAgainAtOnce() {
    QCOMPARE(Columns(), 3);
    const int zebra = RowOf(QStringLiteral("zebra.txt"));
    QCOMPARE(Text(zebra, kColumnIndexFolder), QStringLiteral("Z"));
    QVERIFY(!m_main->ReadChoice(zebra).folderChosen);

    Type(zebra, QStringLiteral("plain"));
    QVERIFY(kit::MessageBoxSeam::Shown().empty());  // Enter took the name, not Start
    QCOMPARE(Text(zebra, kColumnIndexFolder), QStringLiteral("plain"));
    QCOMPARE(m_main->ReadCell(zebra, kColumnIndexFolder), std::string("plain"));
    QVERIFY(m_main->ReadChoice(zebra).folderChosen);
    QCOMPARE(Columns(), 4);
    const int clash = ClashColumn();
    QVERIFY(clash >= 0);
    QCOMPARE(View()->horizontalHeader()->visualIndex(clash), 2);  // beside the folder
    QCOMPARE(Text(zebra, clash), QStringLiteral("移動しない"));
    QCOMPARE(Text(RowOf(QStringLiteral("apple.txt")), clash), QString());
    QVERIFY(View()->model()->index(zebra, kColumnIndexFolder).data(Qt::DecorationRole).isValid());
    const QString said = AccessibleDescription(View(), zebra, kColumnName);
    QVERIFY2(said.contains(FolderChosenText()), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("移動されずに残ります")), qPrintable(said));
    QVERIFY(AccessibleDescription(View(), zebra, clash).startsWith(ClashColumnDescription()));

    // Somewhere free: no mark but the user's folder, no clash column.
    Type(zebra, QStringLiteral("動物"));
    QCOMPARE(Text(zebra, kColumnIndexFolder), QStringLiteral("動物"));
    QCOMPARE(Columns(), 3);
    QVERIFY(!View()->model()->index(zebra, kColumnIndexFolder).data(Qt::DecorationRole).isValid());
    QCOMPARE(AccessibleDescription(View(), zebra, kColumnName), FolderChosenText());
    QCOMPARE(StartQuestion(), QString::fromUtf8(kConfirmStart));
  }

  void aNameAFolderCannotHaveIsRefusedInWordsOnTheSpot_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("fault");
    QTest::newRow("empty") << QString() << int(IndexFolderNameFault::kEmpty);
    QTest::newRow("a path") << QStringLiteral("a/b") << int(IndexFolderNameFault::kHasSlash);
    QTest::newRow("the parent") << QStringLiteral("..") << int(IndexFolderNameFault::kDotName);
    QTest::newRow("the folder itself") << QStringLiteral(".") << int(IndexFolderNameFault::kDotName);
    QTest::newRow("a trash") << QStringLiteral(".Trash-%1").arg(::geteuid())
                             << int(IndexFolderNameFault::kOwnFolder);
    QTest::newRow("86 kana, 258 bytes") << QString(86, QChar(0x3042)) << int(IndexFolderNameFault::kTooLong);
  }

  void aNameAFolderCannotHaveIsRefusedInWordsOnTheSpot() {
    QFETCH(QString, typed);
    QFETCH(int, fault);
    const int apple = RowOf(QStringLiteral("apple.txt"));
    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    Type(apple, typed);
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].text,
             QString::fromStdString(IndexFolderNameFaultWords(static_cast<IndexFolderNameFault>(fault))));
    QCOMPARE(shown[0].type, MB_OK | MB_ICONWARNING);
    QCOMPARE(Text(apple, kColumnIndexFolder), QStringLiteral("A"));
    QVERIFY(!m_main->ReadChoice(apple).folderChosen);
    QCOMPARE(Columns(), 3);
  }

  void aClashsChoiceIsShownCountedAndHandedToTheRun_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("byDefault");
    QTest::addColumn<QString>("counted");
    QTest::newRow("move directly") << int(kMoveDirectly) << QStringLiteral("移動しない")
                                   << QStringLiteral("移動できないファイル：1 件");
    QTest::newRow("copy then delete") << int(kCopyThenDelete) << QStringLiteral("置き換える")
                                      << QStringLiteral("置き換えられるファイル：1 件");
  }

  void aClashsChoiceIsShownCountedAndHandedToTheRun() {
    QFETCH(int, method);
    QFETCH(QString, byDefault);
    QFETCH(QString, counted);
    if (method == kCopyThenDelete) ChooseMethod(IDC_METHOD_COPY_DELETE);
    const int zebra = RowOf(QStringLiteral("zebra.txt"));
    Type(zebra, QStringLiteral("plain"));
    const int clash = ClashColumn();
    QCOMPARE(Text(zebra, clash), byDefault);
    QCOMPARE(m_main->ReadChoice(zebra).clash, ClashChoice::kMethodDefault);
    QCOMPARE(StartQuestion(), QString::fromUtf8(kConfirmStart) + "\n" + counted);

    // From the default, one down: keep both, in either method's list.
    Choose(zebra, method == kMoveDirectly ? 1 : 0);
    if (method == kCopyThenDelete) {
      // Replace is last: up one to keep both.
      Select(zebra);
      QTest::keyClick(View(), Qt::Key_Down, Qt::AltModifier);
      auto* box = Open<QComboBox>();
      QVERIFY(box != nullptr);
      QTRY_VERIFY(box->view()->isVisible());
      QTest::keyClick(box->view(), Qt::Key_Up);
      QTest::keyClick(box->view(), Qt::Key_Return);
      QTRY_VERIFY(Open<QComboBox>() == nullptr);
      QCoreApplication::processEvents();
    }
    QCOMPARE(Text(zebra, clash), QStringLiteral("両方残す"));
    QCOMPARE(m_main->ReadChoice(zebra).clash, ClashChoice::kKeepBoth);
    QVERIFY(m_main->ReadChoice(zebra).folderChosen);
    QCOMPARE(StartQuestion(), QString::fromUtf8(kConfirmStart) + "\n" + "番号を付けて移動するファイル：1 件");
    QVERIFY(AccessibleDescription(View(), zebra, kColumnName).contains(QStringLiteral("番号を付けて")));
    // An explicit choice stays when the method changes.
    ChooseMethod(method == kMoveDirectly ? IDC_METHOD_COPY_DELETE : IDC_METHOD_MOVE);
    QCOMPARE(Text(zebra, clash), QStringLiteral("両方残す"));

    // Started: the plan is the run's, no longer the user's to change.
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    m_main->SendCommand(IDOK);
    QCOMPARE(m_main->runs, 1);
    Select(zebra);
    QTest::keyClick(View(), Qt::Key_F2);
    QVERIFY(Open<QLineEdit>() == nullptr);
    QTest::keyClick(View(), Qt::Key_F4);
    QVERIFY(Open<QComboBox>() == nullptr);
  }

  // The folders typed stay through a change of style, with their choices;
  // the other rows follow the style. Another listing of the folder forgets them.
  void typedFoldersStayWhenTheIndexStyleChanges() {
    const int zebra = RowOf(QStringLiteral("zebra.txt"));
    Type(zebra, QStringLiteral("plain"));
    Choose(zebra, 2);  // replace
    QCOMPARE(m_main->ReadChoice(zebra).clash, ClashChoice::kReplace);

    m_main->ChangeIndexStyle(IndexStyle::kSyllabaryRow);
    WaitForScan(*m_main);
    const int kame = RowOf(QStringLiteral("かめ.txt"));
    QCOMPARE(Text(kame, kColumnIndexFolder), QStringLiteral("か行"));
    const int zebraNow = RowOf(QStringLiteral("zebra.txt"));
    QCOMPARE(Text(zebraNow, kColumnIndexFolder), QStringLiteral("plain"));
    QVERIFY(m_main->ReadChoice(zebraNow).folderChosen);
    QCOMPARE(m_main->ReadChoice(zebraNow).clash, ClashChoice::kReplace);
    const int clash = ClashColumn();
    QVERIFY(clash >= 0);
    QCOMPARE(Text(zebraNow, clash), QStringLiteral("置き換える"));
    QCOMPARE(Columns(), 5);  // the reading's too
    QVERIFY(!m_main->ReadChoice(kame).folderChosen);

    m_main->ChangeIndexStyle(kDefaultIndexStyle);
    WaitForScan(*m_main);
    QCOMPARE(Text(RowOf(QStringLiteral("かめ.txt")), kColumnIndexFolder), QStringLiteral("か"));
    QCOMPARE(Text(RowOf(QStringLiteral("zebra.txt")), kColumnIndexFolder), QStringLiteral("plain"));

    List();
    QCOMPARE(Text(RowOf(QStringLiteral("zebra.txt")), kColumnIndexFolder), QStringLiteral("Z"));
    QVERIFY(!m_main->ReadChoice(RowOf(QStringLiteral("zebra.txt"))).folderChosen);
    QCOMPARE(Columns(), 3);
  }

  // A choice was made for the clash in the folder before.
  void anotherFolderMeetsItsClashAtTheDefault() {
    const int zebra = RowOf(QStringLiteral("zebra.txt"));
    Type(zebra, QStringLiteral("plain"));
    Choose(zebra, 1);
    QCOMPARE(m_main->ReadChoice(zebra).clash, ClashChoice::kKeepBoth);
    Type(zebra, QStringLiteral("other"));
    QCOMPARE(m_main->ReadChoice(zebra).clash, ClashChoice::kMethodDefault);
    QCOMPARE(Text(zebra, ClashColumn()), QStringLiteral("移動しない"));
  }

  // 255 bytes in the names' code page: in Shift-JIS a kana takes two.
  void aTypedFolderIsMeasuredInTheNamesCodePage() {
    SelectActiveCodePage("CP932");
    List();
    const int apple = RowOf(QStringLiteral("apple.txt"));
    Type(apple, QString(127, QChar(0x3042)));
    QVERIFY(kit::MessageBoxSeam::Shown().empty());
    std::string typed;
    for (int i = 0; i < 127; ++i) typed += "\x82\xA0";
    QCOMPARE(m_main->ReadCell(apple, kColumnIndexFolder), typed);
    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    Type(apple, QString(128, QChar(0x3042)));
    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));
    QCOMPARE(m_main->ReadCell(apple, kColumnIndexFolder), typed);
  }

  void escapeLeavesTheFolderAsItWas() {
    const int banana = RowOf(QStringLiteral("banana.txt"));
    Select(banana);
    QTest::keyClick(View(), Qt::Key_F2);
    auto* editor = Open<QLineEdit>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->accessibleName(), QStringLiteral("作成するフォルダ"));
    QVERIFY(!editor->accessibleDescription().isEmpty());
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(m_main->isVisible());
    QCOMPARE(Text(banana, kColumnIndexFolder), QStringLiteral("B"));
    QVERIFY(!m_main->ReadChoice(banana).folderChosen);
    QVERIFY(kit::MessageBoxSeam::Shown().empty());
  }
};

QTEST_MAIN(ChosenFolderTest)
#include "ChosenFolderTest.moc"
