// Before Start, on real folders: rows the scan flags are marked in the index
// folder cell and say what will happen in their tooltip and accessible
// description, in the words of the method chosen now, and only they; a change
// of method in the settings changes the words without a new scan; the start
// confirmation counts them and defaults to No where a file would be replaced
// or a folder moved; a failed row's reason comes before its mark; the root
// folder is never started. The flags are set as the scan would for what the
// folder really holds.
#include <sys/stat.h>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cerrno>
#include <map>
#include <memory>

#include "CSettingsDlg.h"
#include "CSorterDlg.h"
#include "FailureReasons.h"
#include "ListCellProbe.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "ShellOpen.h"
#include "WidgetTestSupport.h"

namespace {

using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;
using zentabi::testing::Write;

using namespace zentabi;

// Checks the plan marks through the view a user sees, against a real folder tree built anew for
// each test. The set-up lists that tree in a fresh main window, compares the scan's own marks with
// the expected table, then clears every flag. Each marking test sets flags by hand and compares
// cells, or the text of the start confirmation, with what those flags should give. The global
// g_nMoveMethod chooses the wording, so it is put back around every test. Answers to message boxes
// are queued before the command that raises them, because that command returns after the box is
// answered.
constexpr char kConfirmStart[] = "ファイルの移動を開始しますか？";

// Counts the runs Start asks for; runs them only when told.
class CountingSorterDlg : public CSorterDlg {
 public:
  int runs = 0;
  bool realRuns = false;

 protected:
  WorkOutcome RunProgress() override {
    ++runs;
    return realRuns ? CSorterDlg::RunProgress() : WorkOutcome{};
  }
};

// QIcon has no comparison by content, so both icons are rendered at the same size and compared as
// images.
QImage Picture(const QIcon& icon) {
  return icon.pixmap(16, 16).toImage();
}

QImage StandardPicture(QStyle::StandardPixmap which) {
  return Picture(QApplication::style()->standardIcon(which));
}

enum class Icon { kNone, kWarning, kInformation };

// A default-made value means an unmarked row: no words and no icon.
struct Expected {
  QString text;  // empty: no mark
  Icon icon = Icon::kNone;
};

}  // namespace

class PlanMarksTest : public QObject {
  Q_OBJECT

 private:
  // Deleting this object removes the folder from disk, so the window that lists it is let go
  // first.
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;
  std::unique_ptr<CountingSorterDlg> m_main;
  // Refilled by List and good until the next scan. Tests look rows up by name, so they do not
  // depend on the order of the list.
  std::map<QString, int> m_rows;  // file name -> row

  QTableView* View() const { return qobject_cast<QTableView*>(m_main->ControlWidget(IDC_FILE_LIST)); }
  // Pending events run before the index is taken, so that queued changes to the model have landed
  // and cannot invalidate the index just made.
  QModelIndex Cell(int row, int column) const {
    QCoreApplication::processEvents();
    return View()->model()->index(row, column);
  }

  QString ToolTip(int row, int column) const { return ShownToolTip(View(), Cell(row, column)); }
  QString Description(int row, int column) const { return AccessibleDescription(View(), row, column); }

  // Setting the folder text starts the scan. The view's model may fill later than the scan ends,
  // so the row count is awaited before names are mapped to rows; mapping earlier could miss some.
  void List() {
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    QTRY_COMPARE(View()->model()->rowCount(), g_nFileCount);
    m_rows.clear();
    for (int row = 0; row < g_nFileCount; ++row) m_rows[Cell(row, 0).data().toString()] = row;
  }

  // What this folder really holds, as the scan flags it.
  void Flag() {
    // Each flag matches what init put on disk. A/alpha.txt is a file, so alpha.txt finds its place
    // taken; B/beta.txt is a folder; G is a file, which blocks the index folder of both gamma.txt
    // and G itself. The link points at a folder, hence two bits. delta.txt has nothing in its way
    // and stays unflagged.
    m_main->SetPlanFlags(m_rows.at("alpha.txt"), kPlanDestinationTaken);
    m_main->SetPlanFlags(m_rows.at("beta.txt"), kPlanDestinationFolder);
    m_main->SetPlanFlags(m_rows.at("gamma.txt"), kPlanIndexNotFolder);
    m_main->SetPlanFlags(m_rows.at("G"), kPlanIndexNotFolder);
    m_main->SetPlanFlags(m_rows.at("link"), kPlanEntryIsFolder | kPlanEntryIsLink);
    m_main->SetPlanFlags(m_rows.at(".hidden"), kPlanEntryIsFolder);
  }

  // Every cell of every row: the mark's icon in the index folder cell alone,
  // its words below each cell's own text and as the row's description; the
  // Result cell empty.
  void ExpectMarks(const std::map<QString, Expected>& expected) {
    for (const auto& [name, row] : m_rows) {
      // A listed name that is absent from the table is checked as unmarked, which is how delta.txt
      // is covered and why an empty table means no marks at all.
      const auto found = expected.find(name);
      const Expected mark = found != expected.end() ? found->second : Expected{};
      for (int column = 0; column < 3; ++column) {
        const QString cellText = Cell(row, column).data().toString();
        const QVariant decoration = Cell(row, column).data(Qt::DecorationRole);
        if (column == kColumnIndexFolder && mark.icon != Icon::kNone) {
          const QImage shown = Picture(decoration.value<QIcon>());
          QVERIFY2(shown == StandardPicture(mark.icon == Icon::kWarning ? QStyle::SP_MessageBoxWarning
                                                                        : QStyle::SP_MessageBoxInformation),
                   qPrintable(name));
        } else {
          QVERIFY2(!decoration.isValid(), qPrintable(name));
        }
        // An unmarked cell shows its own text. A marked one adds the words on a new line, but an
        // empty cell, such as Result before a run, shows the words alone without a leading line
        // break.
        const QString tip = mark.text.isEmpty()  ? cellText
                            : cellText.isEmpty() ? mark.text
                                                 : cellText + "\n" + mark.text;
        QCOMPARE(ToolTip(row, column), tip);
        QCOMPARE(Description(row, column), mark.text);
      }
      QCOMPARE(Cell(row, kColumnResult).data().toString(), QString());
    }
  }

  static std::map<QString, Expected> MovingDirectly() {
    const QString notFolder =
        QStringLiteral("作成するフォルダと同じ名前のファイル（またはリンク）があるため、移動できません。");
    return {
        {"alpha.txt",
         {QStringLiteral("移動先に同じ名前のファイルがあるため、このファイルは移動されずに残ります。"),
          Icon::kWarning}},
        {"beta.txt",
         {QStringLiteral("移動先に同じ名前のフォルダがあるため、移動できません。"), Icon::kWarning}},
        {"gamma.txt", {notFolder, Icon::kWarning}},
        {"G", {notFolder, Icon::kWarning}},
        {"link",
         {QStringLiteral("これはフォルダへのリンクです。リンクが移動されます。"), Icon::kInformation}},
        {".hidden", {QStringLiteral("これはフォルダです。フォルダごと移動されます。"), Icon::kInformation}},
    };
  }

  // Two rows differ from moving directly. alpha.txt turns from a failure into a replacement, so
  // its warning becomes information; .hidden turns from a folder that moves into one that cannot,
  // so its information becomes a warning.
  static std::map<QString, Expected> CopyingThenDeleting() {
    std::map<QString, Expected> marks = MovingDirectly();
    marks["alpha.txt"] = {QStringLiteral("移動先の同じ名前のファイルは置き換えられます。"),
                          Icon::kInformation};
    marks[".hidden"] = {
        QStringLiteral("これはフォルダです。「コピーしてから削除する」ではフォルダは移動できません。"),
        Icon::kWarning};
    return marks;
  }

 private slots:
  void init() {
    RecordKitSeams();
    g_nMoveMethod = kMoveDirectly;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_folder = m_root->filePath("写真");
    QDir folder;
    QVERIFY(folder.mkpath(m_folder + "/A"));
    QVERIFY(folder.mkpath(m_folder + "/B/beta.txt"));
    QVERIFY(folder.mkpath(m_folder + "/.hidden"));
    // Read-only, so listed like a file: a leading "." alone hides no folder.
    QVERIFY(::chmod(QFile::encodeName(m_folder + "/.hidden").constData(), 0555) == 0);
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt", "delta.txt", "G", "A/alpha.txt"})
      Write(m_folder + "/" + name);
    QVERIFY(QFile::link("B", m_folder + "/link"));
    m_main = std::make_unique<CountingSorterDlg>();
    QVERIFY(m_main->Create());
    g_szStartDir = m_root->path().toStdString();
    List();
    QCOMPARE(m_rows.size(), size_t(7));  // alpha beta gamma delta G link .hidden
    // The scan itself marks what the folder holds; the tests below start from
    // an unmarked list and mark rows by hand.
    ExpectMarks(MovingDirectly());
    for (const auto& [name, row] : m_rows) m_main->SetPlanFlags(row, 0);
  }

  void cleanup() {
    m_main.reset();
    m_root.reset();
    ReleaseKitSeams();
    g_nMoveMethod = kMoveDirectly;
  }

  void flaggedRowsAloneAreMarkedAndSayWhatWillHappen_data() {
    QTest::addColumn<int>("method");
    QTest::newRow("move directly") << int(kMoveDirectly);
    QTest::newRow("copy then delete") << int(kCopyThenDelete);
  }

  void flaggedRowsAloneAreMarkedAndSayWhatWillHappen() {
    QFETCH(int, method);
    g_nMoveMethod = method;
    // The method is already changed here, yet nothing may be marked: flags make a mark, and the
    // method just picks its words.
    ExpectMarks({});
    Flag();
    ExpectMarks(method == kMoveDirectly ? MovingDirectly() : CopyingThenDeleting());
    // A new scan marks afresh what the folder holds, nothing kept from before.
    for (const auto& [name, row] : m_rows) m_main->SetPlanFlags(row, 0);
    ExpectMarks({});
    List();
    ExpectMarks(method == kMoveDirectly ? MovingDirectly() : CopyingThenDeleting());
  }

  void changingTheMethodRewordsTheMarksWithoutAScan() {
    Flag();
    ExpectMarks(MovingDirectly());
    // The spies are attached after Flag, so the signals of marking by hand are not counted.
    QSignalSpy resets(View()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(View()->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(View()->model(), &QAbstractItemModel::dataChanged);
    // Queued beforehand because the settings dialog is modal: SendCommand does not return until it
    // closes, and the timer fires inside its loop.
    QTimer::singleShot(0, this, [] {
      auto* settings = dynamic_cast<CSettingsDlg*>(QApplication::activeModalWidget());
      QVERIFY(settings != nullptr);
      QTest::mouseClick(settings->ControlWidget(IDC_METHOD_COPY_DELETE), Qt::LeftButton);
      QTest::mouseClick(settings->ControlWidget(IDOK), Qt::LeftButton);
    });
    m_main->SendCommand(IDM_SETTINGS);
    QCOMPARE(g_nMoveMethod, kCopyThenDelete);
    QVERIFY(changes.count() > 0);  // the view asks again, and paints the new icons
    ExpectMarks(CopyingThenDeleting());
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserts.count(), 0);
  }

  void theConfirmationCountsTheMarks_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QStringList>("flagged");
    QTest::addColumn<QString>("line");  // empty: the box as it always was
    QTest::addColumn<unsigned>("defaultButton");
    QTest::newRow("nothing flagged") << int(kMoveDirectly) << QStringList() << QString() << MB_DEFBUTTON1;
    QTest::newRow("all, moving directly")
        << int(kMoveDirectly) << QStringList{"alpha.txt", "beta.txt", "gamma.txt", "G", "link", ".hidden"}
        << QStringLiteral("移動できないファイル：4 件、移動されるフォルダ：2 件") << MB_DEFBUTTON2;
    QTest::newRow("all, copying then deleting")
        << int(kCopyThenDelete) << QStringList{"alpha.txt", "beta.txt", "gamma.txt", "G", "link", ".hidden"}
        << QStringLiteral(
               "移動できないファイル：4 件、置き換えられるファイル：1 件、移動されるフォルダ：1 件")
        << MB_DEFBUTTON2;
    QTest::newRow("failing rows only keep Yes")
        << int(kMoveDirectly) << QStringList{"alpha.txt", "gamma.txt"}
        << QStringLiteral("移動できないファイル：2 件") << MB_DEFBUTTON1;
    QTest::newRow("a replaced file asks No")
        << int(kCopyThenDelete) << QStringList{"alpha.txt"} << QStringLiteral("置き換えられるファイル：1 件")
        << MB_DEFBUTTON2;
    // delta.txt stands for a file named with a leading ".".
    QTest::newRow("a hidden file asks No, in a line of its own")
        << int(kMoveDirectly) << QStringList{"delta.txt"}
        << QStringLiteral("隠しファイル 1 件も移動されます。") << MB_DEFBUTTON2;
    QTest::newRow("a hidden file under the counts")
        << int(kCopyThenDelete) << QStringList{"gamma.txt", "delta.txt"}
        << QStringLiteral("移動できないファイル：1 件\n隠しファイル 1 件も移動されます。") << MB_DEFBUTTON2;
  }

  void theConfirmationCountsTheMarks() {
    QFETCH(int, method);
    QFETCH(QStringList, flagged);
    QFETCH(QString, line);
    QFETCH(unsigned, defaultButton);
    g_nMoveMethod = method;
    const std::map<QString, zentabi::PlanFlags> flags = {{"alpha.txt", kPlanDestinationTaken},
                                                         {"beta.txt", kPlanDestinationFolder},
                                                         {"gamma.txt", kPlanIndexNotFolder},
                                                         {"G", kPlanIndexNotFolder},
                                                         {"link", kPlanEntryIsFolder | kPlanEntryIsLink},
                                                         {".hidden", kPlanEntryIsFolder},
                                                         {"delta.txt", zentabi::kPlanDotName}};
    for (const QString& name : flagged) m_main->SetPlanFlags(m_rows.at(name), flags.at(name));
    kit::MessageBoxSeam::SetNextAnswer(IDNO);
    m_main->SendCommand(IDOK);
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].text, line.isEmpty() ? QString::fromUtf8(kConfirmStart)
                                           : QString::fromUtf8(kConfirmStart) + "\n" + line);
    QCOMPARE(shown[0].caption, QStringLiteral("Zentabi"));
    QCOMPARE(shown[0].type, MB_YESNO | defaultButton);
    QCOMPARE(m_main->runs, 0);
  }

  void aFailedRowsReasonComesBeforeItsMark() {
    Flag();
    m_main->realRuns = true;
    kit::MessageBoxSeam::SetNextAnswer(IDYES);  // the confirmation
    kit::MessageBoxSeam::SetNextAnswer(IDOK);   // the failure notice
    m_main->SendCommand(IDOK);
    QCOMPARE(m_main->runs, 1);
    const int row = m_rows.at("alpha.txt");
    const QString reason =
        QStringLiteral("移動先に同じ名前のファイルが既にあります。") + ErrorNumberText(EEXIST);
    QCOMPARE(Cell(row, kColumnResult).data().toString(), QStringLiteral("NG"));
    for (int column = 0; column < 3; ++column) {
      QCOMPARE(ToolTip(row, column), Cell(row, column).data().toString() + "\n" + reason);
      QCOMPARE(Description(row, column), reason);
    }
    QVERIFY(Cell(row, kColumnIndexFolder).data(Qt::DecorationRole).isValid());  // the mark stays
  }

  void theRootFolderIsNeverStarted_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("/") << "/";
    QTest::newRow("//") << "//";
    // Resolves to the root without being spelled as one, so comparing the typed text with a slash
    // would not catch it.
    QTest::newRow("/tmp/../") << "/tmp/../";
  }

  void theRootFolderIsNeverStarted() {
    QFETCH(QString, folder);
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, folder);
    WaitForScan(*m_main);
    // The button stays enabled for the root; the refusal comes when Start is pressed, and its box
    // appears instead of the confirmation.
    QVERIFY(m_main->GetDlgItem(IDOK)->IsWindowEnabled());
    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    m_main->SendCommand(IDOK);
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].text, QStringLiteral("ルートフォルダ（/）は整理できません。"));
    QCOMPARE(shown[0].caption, QStringLiteral("Zentabi"));
    QCOMPARE(shown[0].type, unsigned(MB_OK));
    QCOMPARE(m_main->runs, 0);
  }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(PlanMarksTest)
#include "PlanMarksTest.moc"
