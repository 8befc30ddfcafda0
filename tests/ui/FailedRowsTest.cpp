// Why a row failed, as the user meets it in the main window after a run on
// real folders: the Result cell as before, the reason in the row's tooltip
// and accessible description, for a real clash started from the window, for
// the run's own log, and for faults injected below the run; the failure
// notice's count line; rows that did not fail, and a new scan, carry none.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <cerrno>
#include <functional>
#include <memory>

#include "CSorterDlg.h"
#include "FailureReasons.h"
#include "FaultyFileSystem.h"
#include "HookedSorterDlg.h"
#include "ListCellProbe.h"
#include "MessageBox.h"
#include "PlanMarks.h"
#include "Resource.h"
#include "ScanWait.h"
#include "ScopedEnvironment.h"
#include "SharedState.h"
#include "ShellOpen.h"
#include "SkipUnlessCi.h"
#include "SortRunLauncher.h"
#include "WidgetTestSupport.h"
#include "files/ErrorWords.h"
#include "run/ProgressView.h"

namespace {

using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;
using zentabi::testing::Write;

constexpr char kSomeFailed[] = "いくつかのファイルの移動に失敗しました。";

// The run's view for runs started by the test itself.
class QuietView : public zentabi::ProgressView {
 public:
  void SetCurrentFile(const std::string&) override {}
  void SetBarPosition(int32_t) override {}
  void ShowMessage(const std::string&) override {}
  void OpenWithShell(const std::string&) override {}
};

using Arm = std::function<void(zentabi::FaultyFileSystem&)>;

// How a reason ends: the library's words for the errno, in this locale.
QString Words(int error) {
  return QStringLiteral("（%1）").arg(QString::fromStdString(zentabi::ErrorWords(error)));
}

}  // namespace

class FailedRowsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;
  std::unique_ptr<HookedSorterDlg> m_main;

  QTableView* View() const { return qobject_cast<QTableView*>(m_main->ControlWidget(IDC_FILE_LIST)); }
  QModelIndex Cell(int row, int column) const {
    QCoreApplication::processEvents();  // the list catches up with its rows
    return View()->model()->index(row, column);
  }

  QString ToolTip(int row, int column) const { return ShownToolTip(View(), Cell(row, column)); }
  QString Description(int row, int column) const { return AccessibleDescription(View(), row, column); }

  // Every cell of a row that did not fail shows its own text alone.
  void ExpectNoReason(int row) {
    for (int column = 0; column < 3; ++column) {
      QCOMPARE(ToolTip(row, column), Cell(row, column).data().toString());
      QCOMPARE(Description(row, column), QString());
    }
  }

  // Every cell of a failed row adds the reason; its description is the reason.
  void ExpectReason(int row, const QString& result, const QString& reason) {
    QCOMPARE(Cell(row, 2).data().toString(), result);
    for (int column = 0; column < 3; ++column) {
      QCOMPARE(ToolTip(row, column), Cell(row, column).data().toString() + "\n" + reason);
      QCOMPARE(Description(row, column), reason);
    }
  }

  void List(int count) {
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    QCOMPARE(g_nFileCount, count);
    QTRY_COMPARE(View()->model()->rowCount(), count);
  }

 private slots:
  void init() {
    RecordKitSeams();
    g_nMoveMethod = 0;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath("写真/B"));
    m_folder = m_root->filePath("写真");
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) Write(m_folder + "/" + name);
    m_main = std::make_unique<HookedSorterDlg>();
    QVERIFY(m_main->Create());
    g_szStartDir = m_root->path().toStdString();
    List(3);
  }

  void cleanup() {
    m_main.reset();
    m_root.reset();
    ReleaseKitSeams();
    g_nMoveMethod = 0;
  }

  void aRealClashStartedFromTheWindowSaysWhyAndCounts() {
    Write(m_folder + "/B/beta.txt");
    kit::MessageBoxSeam::SetNextAnswer(IDYES);  // the confirmation
    kit::MessageBoxSeam::SetNextAnswer(IDOK);   // the failure notice
    m_main->SendCommand(IDOK);

    ExpectNoReason(0);
    ExpectReason(1, "NG", QStringLiteral("移動先に同じ名前のファイルが既にあります。") + Words(EEXIST));
    ExpectNoReason(2);
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(2));
    const QStringList lines = shown[1].text.split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString::fromUtf8(kSomeFailed));
    QCOMPARE(lines[1], QStringLiteral("失敗したファイル：1 件"));

    // A new scan of the folder forgets why: the files left are listed afresh,
    // marked for what is still in their way.
    List(1);
    QCOMPARE(Cell(0, 0).data().toString(), QStringLiteral("beta.txt"));
    QCOMPARE(Cell(0, zentabi::kColumnResult).data().toString(), QString());
    for (int column = 0; column < 3; ++column) {
      QCOMPARE(Description(0, column),
               PlanMarkText(PlanMark{zentabi::kPlanDestinationTaken, false}, zentabi::CurrentMoveMethod()));
    }
  }

  void theRunsOwnLogIsLeftWithItsOwnReason() {
    Write(m_folder + "/Zentabi.log");
    List(4);
    QCOMPARE(Cell(3, 0).data().toString(), QStringLiteral("Zentabi.log"));
    // The folder listed is where the run writes its log.
    g_szStartDir = QFile::encodeName(m_folder).toStdString();
    g_nMoveMethod = 1;
    QuietView view;

    QCOMPARE(RunSortFromGlobals(*m_main, view).failures, 1);

    for (int row = 0; row < 3; ++row) ExpectNoReason(row);
    ExpectReason(3, QString::number(EBUSY),
                 QStringLiteral("実行中のログファイルのため移動しません。") + Words(EBUSY));
  }

  void injectedFaultsSayWhy_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<Arm>("arm");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason");
    QTest::newRow("move refused") << 0 << Arm([](zentabi::FaultyFileSystem& fs) {
      fs.FailWhere(
          zentabi::FsCall::kRenameAt2, [](const std::string& to) { return to == "beta.txt"; }, EACCES);
    }) << "NG" << QStringLiteral("アクセスが拒否されました。") + Words(EACCES);
    QTest::newRow("disk full while copying") << 1 << Arm([](zentabi::FaultyFileSystem& fs) {
      fs.FailNth(zentabi::FsCall::kCopyFileRange, 1, ENOSPC);
    }) << QString::number(ENOSPC) << QStringLiteral("ディスクの空き容量が足りません。") + Words(ENOSPC);
    QTest::newRow("source kept after its copy")
        << 1 << Arm([](zentabi::FaultyFileSystem& fs) {
             fs.FailWhere(
                 zentabi::FsCall::kUnlinkAt, [](const std::string& path) { return path == "beta.txt"; }, EIO);
           })
        << QString::number(EIO)
        << QStringLiteral(
               "コピーは作成しましたが、元のファイルを削除できませんでした。"
               "ディスクの読み書き中にエラーが発生しました。") +
               Words(EIO);
  }

  void injectedFaultsSayWhy() {
    QFETCH(int, method);
    QFETCH(Arm, arm);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    g_nMoveMethod = method;
    zentabi::FaultyFileSystem faulty;
    // Armed as the run reaches beta.txt, on this thread.
    m_main->beforeRead = [&](int32_t row, int column) {
      if (row == 1 && column == zentabi::kColumnName) arm(faulty);
    };
    QuietView view;

    QCOMPARE(RunSortFromGlobals(*m_main, view, zentabi::FileServices(faulty)).failures, 1);

    ExpectNoReason(0);
    ExpectReason(1, result, reason);
    ExpectNoReason(2);
  }

  // A copy that replaced a file no trash could take is done, and its row
  // says where that file went: into the run's backup folder.
  void aReplacedFileNoTrashTookSaysWhereItWent() {
    Write(m_folder + "/B/beta.txt");
    g_nMoveMethod = 1;
    zentabi::FaultyFileSystem faulty;
    // The trash through another mount: neither a link nor a rename reaches it.
    int links = 0;
    int renames = 0;
    faulty.FailWhere(
        zentabi::FsCall::kLinkAt, [&](const std::string& to) { return to == "beta.txt" && links++ == 0; },
        EXDEV);
    faulty.FailWhere(
        zentabi::FsCall::kRenameAt2,
        [&](const std::string& to) { return to == "beta.txt" && renames++ == 0; }, EXDEV);
    QuietView view;

    QCOMPARE(RunSortFromGlobals(*m_main, view, zentabi::FileServices(faulty)).failures, 0);

    const QStringList backups =
        QDir(m_folder).entryList({QStringLiteral(".zentabi-replaced-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(QDir(m_folder + "/" + backups[0] + "/B").entryList(QDir::Files), QStringList{"beta.txt"});
    ExpectNoReason(0);
    ExpectReason(1, "OK",
                 QStringLiteral("置き換えたファイルは、ごみ箱を使えないため「%1/B/beta.txt」に残しました。")
                     .arg(backups[0]));
    ExpectNoReason(2);
  }

  // Every errno the run can meet has words of its own, then the C library's
  // in the user's language and the number; under a Japanese locale none is
  // shown in the system's English.
  void everyCauseHasItsOwnWords() {
    using zentabi::FailedStep;
    QTemporaryDir locales;
    if (!zentabi::testing::BuildLocale(locales.path().toStdString(), "ja_JP", "UTF-8", "ja_JP.UTF-8")) {
      if (zentabi::testing::UnderCi()) QFAIL("localedef cannot build ja_JP.UTF-8 (CI must provide it)");
      QSKIP("localedef cannot build ja_JP.UTF-8 here");
    }
    zentabi::testing::ScopedEnvironment environment;
    environment.Set("LOCPATH", locales.path().toStdString());
    environment.Set("LC_ALL", "ja_JP.UTF-8");
    QCOMPARE(ErrorNumberText(EACCES), QStringLiteral("（許可がありません (13)）"));
    const int errors[] = {EEXIST,  ENOTEMPTY, EACCES,       EPERM, EROFS, ENOSPC, EDQUOT, ENOENT,
                          ENOTDIR, ELOOP,     ENAMETOOLONG, EIO,   EBUSY, ENOMEM, EXDEV,  EISDIR};
    const QString unknown = FailureReason({EHWPOISON, FailedStep::kMove});
    QCOMPARE(unknown, QStringLiteral("予期しないエラーが発生しました。") + Words(EHWPOISON));
    QSet<QString> seen;
    for (int error : errors) {
      const QString reason = FailureReason({error, FailedStep::kMove});
      QVERIFY2(reason.endsWith(QStringLiteral(" (%1)）").arg(error)), qPrintable(reason));
      QVERIFY2(!reason.startsWith(unknown.left(10)), qPrintable(reason));
      QVERIFY2(!reason.contains(QRegularExpression("[A-Za-z]")), qPrintable(reason));
      seen.insert(reason.left(reason.indexOf(Words(error))));
    }
    QCOMPARE(seen.size(), qsizetype(std::size(errors)));
    // EBUSY says three things by its step.
    QSet<QString> busy;
    for (FailedStep step : {FailedStep::kMove, FailedStep::kDelete, FailedStep::kRunLog})
      busy.insert(FailureReason({EBUSY, step}));
    QCOMPARE(busy.size(), 3);
    for (FailedStep step : {FailedStep::kFolder, FailedStep::kIndexFolder, FailedStep::kRunLog,
                            FailedStep::kMove, FailedStep::kCopy, FailedStep::kDelete, FailedStep::kPutBack,
                            FailedStep::kPutBackChanged, FailedStep::kPutBackKept, FailedStep::kChanged}) {
      const uint32_t packed = PackFailure({ENAMETOOLONG, step});
      QVERIFY(packed != 0);
      QCOMPARE(UnpackFailure(packed).error, ENAMETOOLONG);
      QCOMPARE(UnpackFailure(packed).step, step);
    }
  }
};

QTEST_MAIN(FailedRowsTest)
#include "FailedRowsTest.moc"
