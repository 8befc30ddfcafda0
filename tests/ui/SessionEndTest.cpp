// The session ending under the program: the signals reach the UI thread as
// calls, even one caught before anything watched; a signal in the middle of a
// run stops it after the file in hand, with its journal's aborted end and its
// log, no notice and no log handed to the shell, and then closes the main
// window; a question up when the session ends is answered No.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CSorterDlg.h"
#include "HookedSorterDlg.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SessionEnd.h"
#include "SharedState.h"
#include "ShellOpen.h"
#include "TerminationWatch.h"
#include "UiThread.h"
#include "WidgetTestSupport.h"
#include "WindowGlobals.h"

namespace {

using zentabi::testing::ReadAll;
using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;
using zentabi::testing::Write;

constexpr int kWait = 30000;

}  // namespace

class SessionEndTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;
  std::unique_ptr<HookedSorterDlg> m_main;

  static QStringList Names() { return {"alpha.txt", "beta.txt", "gamma.txt", "zeta.txt", "いろは.txt"}; }
  static QStringList IndexFolders() { return {"A", "B", "G", "Z", "い"}; }
  bool InPlace(int row) const { return QFile::exists(m_folder + "/" + Names()[row]); }
  bool Moved(int row) const {
    return QFile::exists(m_folder + "/" + IndexFolders()[row] + "/" + Names()[row]);
  }
  QString Result(int row) const {
    return QString::fromStdString(m_main->ReadCell(row, zentabi::kColumnResult));
  }
  QByteArray NewestJournal() const {
    QDir runs(m_root->filePath("state/zentabi/runs"));
    const QStringList journals = runs.entryList({"*.journal"}, QDir::Files, QDir::Name);
    return journals.isEmpty() ? QByteArray() : ReadAll(runs.filePath(journals.last()));
  }

 private slots:
  void initTestCase() {
    // As a shell starting a background job might have left them: ignored
    // signals stay ignored, and these must be caught here.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
    QVERIFY(kit::CatchTerminationSignals());
  }

  void init() {
    g_bSessionEnding = false;
    g_nMoveMethod = 0;
    RecordKitSeams();
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_root->filePath("state")));
    QVERIFY(QDir(m_root->path()).mkpath("写真"));
    m_folder = m_root->filePath("写真");
    for (const QString& name : Names()) Write(m_folder + "/" + name, name.toUtf8());
    m_main = std::make_unique<HookedSorterDlg>();
    QVERIFY(m_main->Create());
    g_szStartDir = m_root->path().toStdString();
  }

  void cleanup() {
    m_main.reset();
    m_root.reset();
    ReleaseKitSeams();
    g_bSessionEnding = false;
  }

  void eachEndingSignalReachesTheUiThread_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("beforeTheWatch");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM before the watch was made") << int(SIGTERM) << true;
  }

  void eachEndingSignalReachesTheUiThread() {
    QFETCH(int, signal);
    QFETCH(bool, beforeTheWatch);
    std::vector<int> caught;
    bool onUiThread = true;
    auto record = [&](int number) {
      caught.push_back(number);
      onUiThread = onUiThread && kit::IsUiThread();
    };
    std::unique_ptr<kit::TerminationWatch> watch;
    if (!beforeTheWatch) watch = std::make_unique<kit::TerminationWatch>(record);
    QCOMPARE(std::raise(signal), 0);
    if (beforeTheWatch) watch = std::make_unique<kit::TerminationWatch>(record);
    QTRY_COMPARE_WITH_TIMEOUT(caught.size(), size_t(1), kWait);
    QCOMPARE(caught[0], signal);
    QVERIFY(onUiThread);
  }

  void aSignalMidRunStopsAfterTheFileInHandAndClosesTheMainWindow() {
    // alpha.txt fails, having a file of its name in A: the run's end would
    // bring the failure notice.
    QVERIFY(QDir(m_folder).mkpath("A"));
    Write(m_folder + "/A/alpha.txt", "older");
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    QCOMPARE(g_nFileCount, Names().size());

    SessionEnd sessionEnd(*m_main);
    bool abortSet = false;
    auto once = std::make_shared<std::once_flag>();
    m_main->beforeRead = [&, once](int32_t row, int column) {
      if (row != 2 || column != zentabi::kColumnIndexFolder) return;
      std::call_once(*once, [&] {
        kit::RunOnUiThread([&] {
          std::raise(SIGTERM);
          QTRY_VERIFY_WITH_TIMEOUT(g_bAbort.load() == 1, kWait);
          abortSet = true;
        });
      });
    };
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    m_main->SendCommand(IDOK);  // returns once the progress window has ended

    QVERIFY(abortSet);
    QVERIFY(InPlace(0));
    QCOMPARE(ReadAll(m_folder + "/A/alpha.txt"), QByteArray("older"));
    // gamma.txt was in hand: it is finished, the rest untouched.
    for (int row = 1; row < 3; ++row) {
      QVERIFY2(Moved(row) && !InPlace(row), qPrintable(Names()[row]));
      QCOMPARE(Result(row), QStringLiteral("OK"));
    }
    for (int row = 3; row < Names().size(); ++row) {
      QVERIFY2(InPlace(row) && !Moved(row), qPrintable(Names()[row]));
      QCOMPARE(Result(row), QString());
    }
    QCOMPARE(ReadAll(m_root->filePath("Zentabi.log")).count("\r\n"), qsizetype(4));
    // The journal ends as an aborted run's does: its end, then its summary.
    const QByteArray journal = NewestJournal();
    const QList<QByteArray> lines = journal.trimmed().split('\n');
    QVERIFY2(journal.endsWith('\n') && lines.size() > 2, journal.constData());
    QVERIFY2(lines[lines.size() - 2].startsWith("end aborted "), journal.constData());
    QVERIFY2(lines.last().startsWith("summary 2 0 aborted "), journal.constData());
    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));  // the confirmation only
    QVERIFY(kit::ShellOpenSeam::Requests().empty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->IsWindowCreated(), kWait);
  }

  void aQuestionUpWhenTheSessionEndsIsAnsweredNo() {
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    SessionEnd sessionEnd(*m_main);
    // The real confirmation box, which the signal finds up.
    QTimer::singleShot(100, [] { std::raise(SIGHUP); });
    m_main->SendCommand(IDOK);

    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));
    for (int row = 0; row < Names().size(); ++row) QVERIFY(InPlace(row));
    QVERIFY(NewestJournal().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->IsWindowCreated(), kWait);
  }
};

QTEST_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
