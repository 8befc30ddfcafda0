// The progress window over real folders: the first tick starts the worker,
// later ticks end the window once it has finished; abort, OK and Enter while
// it runs; a worker's message box holding the window; a worker that cannot
// be started. Moments inside the run are reached through the main window's
// list: the worker reads a cell, and the test acts on the UI thread while the
// worker waits for that cell, as a user would act between two files.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "CMenu.h"
#include "CMoveProgressDlg.h"
#include "CSorterDlg.h"
#include "CWinApp.h"
#include "CWorkerThread.h"
#include "HookedSorterDlg.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "ShellOpen.h"
#include "UiThread.h"
#include "WidgetTestSupport.h"
#include "WindowGlobals.h"

namespace {

using zentabi::testing::ReadAll;
using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;
using zentabi::testing::Write;

constexpr int kWait = 30000;
constexpr char kNoMemory[] = "メモリ不足のため処理を実行できませんでした。";
constexpr char kSomeFailed[] = "いくつかのファイルの移動に失敗しました。";
// The failure notice: its text, and below it how many files failed.
QString FailureNotice(int failures) {
  return QString::fromUtf8(kSomeFailed) + QStringLiteral("\n失敗したファイル：%1 件").arg(failures);
}

// Counts the timer ticks it sees.
class CountingProgressDlg : public CMoveProgressDlg {
 public:
  using CMoveProgressDlg::CMoveProgressDlg;
  int ticks = 0;

  void Tick() { OnTimer(0); }

 protected:
  void OnTimer(int id) override {
    ++ticks;
    CMoveProgressDlg::OnTimer(id);
  }
};

}  // namespace

class ProgressWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;
  std::unique_ptr<HookedSorterDlg> m_main;

  // The plan as the main window lists it, sorted as the scan delivers it.
  static QStringList Names() { return {"alpha.txt", "beta.txt", "gamma.txt", "zeta.txt", "いろは.txt"}; }
  static QStringList IndexFolders() { return {"A", "B", "G", "Z", "い"}; }

  QString LogPath() const { return m_root->filePath("Zentabi.log"); }
  QString Result(int row) const {
    return QString::fromStdString(m_main->ReadCell(row, zentabi::kColumnResult));
  }
  bool InPlace(int row) const { return QFile::exists(m_folder + "/" + Names()[row]); }
  bool Moved(int row) const {
    return QFile::exists(m_folder + "/" + IndexFolders()[row] + "/" + Names()[row]);
  }

  void List(const QString& folder) {
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, folder + "/");
    WaitForScan(*m_main);
    QCOMPARE(m_main->GetDlgItemText(IDC_FILE_COUNT),
             QString::number(QDir(folder).entryList(QDir::Files).size()));
    for (int row = 0; row < g_nFileCount; ++row) {
      QCOMPARE(QString::fromStdString(m_main->ReadCell(row, zentabi::kColumnName)), Names()[row]);
    }
  }

  // Runs act on the UI thread once, while the worker waits in row (its name
  // already in the label, its index folder being read).
  void AtRow(int32_t row, std::function<void()> act) {
    auto once = std::make_shared<std::once_flag>();
    m_main->beforeRead = [row, act, once](int32_t readRow, int column) {
      if (readRow == row && column == zentabi::kColumnIndexFolder)
        std::call_once(*once, [&] { kit::RunOnUiThread(act); });
    };
  }

 private slots:
  void init() {
    RecordKitSeams();
    g_nMoveMethod = 0;

    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QDir root(m_root->path());
    QVERIFY(root.mkpath("写真"));
    m_folder = root.filePath("写真");
    for (const QString& name : Names()) Write(m_folder + "/" + name, name.toUtf8());

    m_main = std::make_unique<HookedSorterDlg>();
    QVERIFY(m_main->Create());
    g_szStartDir = m_root->path().toStdString();
    List(m_folder);
  }

  void cleanup() {
    m_main.reset();
    m_root.reset();
    ReleaseKitSeams();
  }

  void aRunWithNoRowsStillStartsTheWorkerAndEnds() {
    QVERIFY(QDir(m_root->path()).mkpath("空/A"));
    List(m_root->filePath("空"));
    QCOMPARE(g_nFileCount, 0);
    g_nFailures = 7;

    CountingProgressDlg progress(m_main.get());
    QCOMPARE(progress.DoModal(), IDOK);
    QCOMPARE(g_pProgressDlg, &progress);
    QVERIFY(!g_hSortThread);
    QVERIFY(progress.ticks >= 2);
    QCOMPARE(g_nFailures, 0);  // the worker ran
    // The log is reduced to its header and still opened.
    QCOMPARE(ReadAll(LogPath()), QByteArray(g_strFolder.c_str()) + "\r\n");
    const std::vector<kit::ShellOpenRequest> opened = kit::ShellOpenSeam::Requests();
    QCOMPARE(opened.size(), size_t(1));
    QCOMPARE(opened[0].url.toLocalFile(), LogPath());
    QCOMPARE(opened[0].owner.data(), &progress);
    QVERIFY(kit::MessageBoxSeam::Shown().empty());
  }

  void startRunsThePlanBehindTheModalProgressWindow() {
    bool modal = false, labelShowsRow = false, barRange = false;
    AtRow(1, [&] {
      QCoreApplication::processEvents();  // the label's text lands
      // Application-modal: the main window and its menu take no input.
      modal = g_pProgressDlg != nullptr && QApplication::activeModalWidget() == g_pProgressDlg &&
              g_pProgressDlg->windowModality() == Qt::ApplicationModal &&
              g_pProgressDlg->parentWidget() == m_main.get();
      auto* label = qobject_cast<QLabel*>(g_pProgressDlg->ControlWidget(IDC_CURRENT_FILE));
      labelShowsRow = label != nullptr && label->text() == Names()[1];
      auto* bar = qobject_cast<QProgressBar*>(g_pProgressDlg->ControlWidget(IDC_PROGRESS));
      barRange = bar != nullptr && bar->minimum() == 1 && bar->maximum() == Names().size();
    });
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    QVERIFY(m_main->GetDlgItem(IDOK)->IsWindowEnabled());
    m_main->SendCommand(IDOK);  // returns once the progress window has ended

    QVERIFY(modal);
    QVERIFY(labelShowsRow);
    QVERIFY(barRange);
    for (int row = 0; row < Names().size(); ++row) {
      QVERIFY2(Moved(row) && !InPlace(row), qPrintable(Names()[row]));
      QCOMPARE(Result(row), QStringLiteral("OK"));
    }
    QCOMPARE(g_nFailures, 0);
    QVERIFY(!m_main->GetDlgItem(IDOK)->IsWindowEnabled());
    QCOMPARE(m_main->GetDlgItemText(IDC_FILE_COUNT), QString::number(Names().size()));
    QCOMPARE(ReadAll(LogPath()).count("\r\n"), Names().size() + 1);
    QCOMPARE(kit::ShellOpenSeam::Requests().size(), size_t(1));
    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));  // the confirmation only
  }

  void abortPressedSeveralTimesStopsAtTheNextRow_data() {
    QTest::addColumn<std::function<void(CMoveProgressDlg&)>>("press");
    QTest::newRow("abort button three times")
        << std::function<void(CMoveProgressDlg&)>([](CMoveProgressDlg& w) {
             for (int i = 0; i < 3; ++i) QTest::mouseClick(w.ControlWidget(IDCANCEL), Qt::LeftButton);
           });
    QTest::newRow("Escape twice") << std::function<void(CMoveProgressDlg&)>([](CMoveProgressDlg& w) {
      QTest::keyClick(&w, Qt::Key_Escape);
      QTest::keyClick(&w, Qt::Key_Escape);
    });
    QTest::newRow("close box and window menu")
        << std::function<void(CMoveProgressDlg&)>([](CMoveProgressDlg& w) {
             w.close();
             w.GetSystemMenu()->FindCommand(SC_CLOSE)->trigger();
           });
  }

  void abortPressedSeveralTimesStopsAtTheNextRow() {
    QFETCH(std::function<void(CMoveProgressDlg&)>, press);
    CountingProgressDlg progress(m_main.get());
    bool stayedUp = false;
    AtRow(1, [&] {
      press(progress);
      stayedUp = progress.IsWindowCreated() && progress.isVisible();
    });
    QCOMPARE(progress.DoModal(), IDOK);

    QVERIFY(stayedUp);
    QCOMPARE(g_bAbort.load(), int16_t(1));
    // The row under way when abort came is finished; the rest are untouched.
    for (int row = 0; row < 2; ++row) {
      QVERIFY(Moved(row));
      QCOMPARE(Result(row), QStringLiteral("OK"));
    }
    for (int row = 2; row < Names().size(); ++row) {
      QVERIFY(InPlace(row) && !Moved(row));
      QCOMPARE(Result(row), QString());
    }
    QCOMPARE(ReadAll(LogPath()).count("\r\n"), qsizetype(3));
    QCOMPARE(kit::ShellOpenSeam::Requests().size(), size_t(1));
  }

  void abortBeforeTheFirstTickTouchesNothing() {
    CMoveProgressDlg progress(m_main.get());
    QVERIFY(progress.Create());
    QTest::mouseClick(progress.ControlWidget(IDCANCEL), Qt::LeftButton);
    QTest::mouseClick(progress.ControlWidget(IDCANCEL), Qt::LeftButton);
    QVERIFY(progress.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!progress.IsWindowCreated(), kWait);
    QCOMPARE(progress.result(), IDOK);
    for (int row = 0; row < Names().size(); ++row) QVERIFY(InPlace(row));
    QCOMPARE(ReadAll(LogPath()), QByteArray(g_strFolder.c_str()) + "\r\n");
  }

  void okAndEnterNeverEndTheWindow() {
    CountingProgressDlg progress(m_main.get());
    auto pressOk = [&] {
      QTest::keyClick(&progress, Qt::Key_Return);
      if (QWidget* abort = progress.ControlWidget(IDCANCEL)) {
        abort->setFocus();
        QTest::keyClick(abort, Qt::Key_Return);  // not the focused button either
      }
      QTest::keyClick(&progress, Qt::Key_Enter, Qt::KeypadModifier);
      progress.SendCommand(IDOK);
      progress.accept();
    };
    bool upWhileRunning = false;
    AtRow(2, [&] {
      pressOk();
      upWhileRunning = progress.IsWindowCreated() && progress.isVisible() && g_bAbort == 0;
    });
    QVERIFY(progress.Create());
    pressOk();  // before the first tick
    QVERIFY(progress.IsWindowCreated() && progress.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!progress.IsWindowCreated(), kWait);

    QVERIFY(upWhileRunning);
    QCOMPARE(progress.result(), IDOK);
    QCOMPARE(g_bAbort.load(), int16_t(0));
    for (int row = 0; row < Names().size(); ++row) QCOMPARE(Result(row), QStringLiteral("OK"));
  }

  // As when the application quits under the run: the window must not go
  // while its worker still uses its label, bar and boxes.
  void endingTheWindowUnderItsWorkerStopsTheRunAndWaitsForIt() {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> inRow1{false};
    m_main->beforeRead = [&, released](int32_t row, int column) {
      if (row != 1 || column != zentabi::kColumnName) return;
      inRow1 = true;
      released.wait();
    };
    CMoveProgressDlg progress(m_main.get());
    QVERIFY(progress.Create());
    QTRY_VERIFY_WITH_TIMEOUT(inRow1, kWait);
    QTimer::singleShot(0, [&] { release.set_value(); });  // while the window waits
    progress.EndDialog(IDCANCEL);

    QVERIFY(!g_hSortThread);
    QCOMPARE(g_bAbort.load(), int16_t(1));
    QCOMPARE(Result(1), QStringLiteral("OK"));
    for (int row = 2; row < Names().size(); ++row) QVERIFY(InPlace(row));
  }

  void aWorkerMessageBoxHoldsTheWindowUntilAnswered_data() {
    QTest::addColumn<bool>("realBox");
    QTest::newRow("answered through the kit") << false;
    QTest::newRow("real box clicked") << true;
  }

  void aWorkerMessageBoxHoldsTheWindowUntilAnswered() {
    QFETCH(bool, realBox);
    // beta.txt is already in B: moving directly fails and the run ends with
    // the failure notice.
    QVERIFY(QDir(m_folder).mkpath("B"));
    QVERIFY(QFile::copy(m_folder + "/beta.txt", m_folder + "/B/beta.txt"));

    CountingProgressDlg progress(m_main.get());
    bool heldWhileUp = false, waitedForTicks = false;
    auto whileBoxIsUp = [&] {
      const int ticksAtBox = progress.ticks;
      waitedForTicks = QTest::qWaitFor([&] { return progress.ticks >= ticksAtBox + 3; }, kWait);
      heldWhileUp = progress.IsWindowCreated() && progress.isVisible() && g_hSortThread &&
                    g_hSortThread->GetExitCode() == STILL_ACTIVE;
    };
    QString realText, realCaption;
    int realButtons = 0;
    bool realBlocksWindow = false;
    if (realBox) {
      // Polls from the window's loop; once the box is up, from the box's own.
      auto* poll = new QTimer(this);
      connect(poll, &QTimer::timeout, [&, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        poll->stop();
        poll->deleteLater();
        whileBoxIsUp();
        realText = box->text();
        realCaption = box->windowTitle();
        realButtons = box->buttons().size();
        realBlocksWindow = box->parentWidget() == &progress && box->windowModality() == Qt::WindowModal;
        box->buttons().first()->click();
      });
      poll->start(5);
    } else {
      kit::MessageBoxSeam::SetNextAnswer([&](const kit::ShownMessageBox&) {
        whileBoxIsUp();
        heldWhileUp = heldWhileUp && !progress.isEnabled();
        return IDOK;
      });
    }
    QCOMPARE(progress.DoModal(), IDOK);

    QVERIFY(waitedForTicks);
    QVERIFY(heldWhileUp);
    QCOMPARE(Result(1), QStringLiteral("NG"));
    QCOMPARE(g_nFailures, 1);
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].text.section('\n', 0, 0), QString::fromUtf8(kSomeFailed));
    QCOMPARE(shown[0].text, FailureNotice(1));
    QCOMPARE(shown[0].caption, AfxGetAppName());
    QCOMPARE(shown[0].type, MB_OK);
    QCOMPARE(shown[0].owner.data(), &progress);
    QVERIFY(!shown[0].askedFromUiThread);
    if (realBox) {
      QCOMPARE(realText.section('\n', 0, 0), QString::fromUtf8(kSomeFailed));
      QCOMPARE(realText, FailureNotice(1));
      QCOMPARE(realCaption, AfxGetAppName());
      QCOMPARE(realButtons, 1);
      QVERIFY(realBlocksWindow);
    }
  }

  void aFailedThreadStartSaysSoOnceAndEnds() {
    CountingProgressDlg progress(m_main.get());
    bool stayedUp = false;
    kit::MessageBoxSeam::SetNextAnswer([&](const kit::ShownMessageBox&) {
      // Qt holds a timer back while its own handler waits, as this one does
      // for the notice; the platform would tick on, so ticks are sent here.
      progress.Tick();
      progress.Tick();
      stayedUp = progress.IsWindowCreated();
      return IDOK;
    });
    CWorkerThread::FailNextBegin();
    QCOMPARE(progress.DoModal(), IDCANCEL);

    QVERIFY(stayedUp);
    QVERIFY(!g_hSortThread);
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].text, QString::fromUtf8(kNoMemory));
    QCOMPARE(shown[0].caption, AfxGetAppName());
    QCOMPARE(shown[0].type, MB_OK);
    QCOMPARE(shown[0].owner.data(), &progress);
    // No worker ever ran: nothing moved, no result, no log.
    for (int row = 0; row < Names().size(); ++row) {
      QVERIFY(InPlace(row));
      QCOMPARE(Result(row), QString());
    }
    QVERIFY(!QFile::exists(LogPath()));
  }
};

QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
