// What a worker thread asks of the windows while the UI thread runs: message
// boxes shown by the UI thread while the worker waits, list cells and the
// bar and label stored at once and painted later (a stream of changes costs
// the UI a few updates, never one per change), shell requests, and the
// thread handle's exit code.
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <latch>
#include <thread>

#include "CDialog.h"
#include "CListCtrl.h"
#include "CProgressCtrl.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "CWorkerThread.h"
#include "CoalescedUpdate.h"
#include "ListRowModel.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ShellOpen.h"
#include "UiThread.h"

namespace {

// Milliseconds, as the QTRY macros and QDeadlineTimer take them. It is a ceiling and not a delay:
// each wait ends as soon as its condition holds.
constexpr int kWait = 30000;

// Runs work on a new thread and keeps the UI's event loop turning until it
// has finished.
template <class Work>
void RunOnWorker(Work work) {
  // Written by the worker and polled by the UI thread, so it has to be atomic.
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    work();
    finished = true;
  });
  // The macro turns the event loop between its checks, so requests the worker sends to the UI
  // thread are served. A bare join here would block that thread, and a worker waiting for a
  // message box would never return.
  QTRY_VERIFY_WITH_TIMEOUT(finished, kWait);
  // The work is over by now, so this is short. After it the caller may read plain variables the
  // work wrote.
  worker.join();
}

// Clicks the button with text on the first modal message box that comes up,
// from inside the box's own loop.
void ClickWhenBoxAppears(const QString& buttonText, QString* seenText, QString* seenDefault, int* seenIcon) {
  // The box's modal loop keeps the caller from going on, but timers still fire inside that loop,
  // so a timer does the clicking. It is set going before the box exists; the lambda therefore
  // copies the pointers, and what they point to must live until the box has been answered.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // Stopped before the click so that no further tick handles the box again, and deleted later
    // because this code runs inside the timer's own signal.
    poll->stop();
    poll->deleteLater();
    *seenText = box->windowTitle() + "|" + box->text();
    *seenDefault = box->defaultButton()->text();
    *seenIcon = box->icon();
    // The click comes last, since it closes the box whose texts were just read. The label must
    // match in full, mnemonic included, as in "いいえ(&N)".
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == buttonText) button->click();
    }
  });
  poll->start(5);
}

}  // namespace

class WorkerRequestsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and each data row. The seams are shared by the
  // whole process, so an answer or a recorded request left by one test would otherwise reach the
  // next.
  void init() {
    kit::MessageBoxSeam::Reset();
    kit::ShellOpenSeam::Clear();
  }

  void messageBoxFromWorkerIsShownByTheUiThreadWhileTheWorkerWaits() {
    CDialog owner(IDD_PROGRESS);
    QVERIFY(owner.Create());
    std::atomic<bool> workerReturned{false};
    bool ownerDisabledMeanwhile = false;
    bool workerWaitedMeanwhile = false;
    // The callback runs at the moment the box would be up, so both flags record how things stood
    // then. After the worker has returned, neither could be told any more.
    kit::MessageBoxSeam::SetNextAnswer([&](const kit::ShownMessageBox&) {
      ownerDisabledMeanwhile = !owner.isEnabled();
      workerWaitedMeanwhile = !workerReturned;
      return IDOK;
    });
    int answer = 0;
    RunOnWorker([&] {
      answer = ShowMessageBox(&owner, "フォルダの作成に失敗しました。", QString(), MB_OK);
      // Set only after ShowMessageBox has returned, so finding it false inside the callback shows
      // that the worker was still waiting.
      workerReturned = true;
    });
    QCOMPARE(answer, IDOK);
    QVERIFY(workerWaitedMeanwhile);
    QVERIFY(ownerDisabledMeanwhile);
    QVERIFY(owner.isEnabled());
    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QVERIFY(shown[0].shownOnUiThread);
    QVERIFY(!shown[0].askedFromUiThread);
    QCOMPARE(shown[0].owner.data(), &owner);
    // The call passed a null caption, and the application's name takes its place.
    QCOMPARE(shown[0].caption, AfxGetAppName());
    QCOMPARE(shown[0].text, QStringLiteral("フォルダの作成に失敗しました。"));
  }

  // No answer is set here, so a real QMessageBox comes up. MB_DEFBUTTON2 makes the second button,
  // No, the default, and without an icon flag the box has no icon.
  void realBoxFromWorkerIsAnsweredByItsButtons() {
    CDialog owner(IDD_PROGRESS);
    QVERIFY(owner.Create());
    QString seenText, seenDefault;
    int seenIcon = -1;
    ClickWhenBoxAppears("いいえ(&N)", &seenText, &seenDefault, &seenIcon);
    int answer = 0;
    RunOnWorker([&] { answer = ShowMessageBox(&owner, "続けますか？", "題", MB_YESNO | MB_DEFBUTTON2); });
    QCOMPARE(answer, IDNO);
    QCOMPARE(seenText, QStringLiteral("題|続けますか？"));
    QCOMPARE(seenDefault, QStringLiteral("いいえ(&N)"));
    QCOMPARE(seenIcon, int(QMessageBox::NoIcon));
  }

  void listCellsFromWorkerTakeEffectBeforeTheCallReturns() {
    CDialog window(IDD_MAIN);
    CListCtrl list;
    QVERIFY(window.Create());
    window.BindControl(IDC_FILE_LIST, list);
    for (int column = 0; column < 3; ++column) list.InsertColumn(column, QString::number(column), 100);
    constexpr int kRows = 2000;
    for (int row = 0; row < kRows; ++row) {
      list.InsertItem(row, "name" + std::to_string(row));
      list.SetItemText(row, 1, "N");
    }
    // Lets the fill reach the model first, so that the worker changes rows that are already shown.
    QCoreApplication::processEvents();
    QCOMPARE(list.Model().rowCount(), kRows);

    int mismatches = 0;
    RunOnWorker([&] {
      for (int row = 0; row < kRows; ++row) {
        const std::string result = list.GetItemText(row, 0) + ":OK";
        list.SetItemText(row, 2, result);
        // The cell must read back as stored straight away, although the UI thread may not have
        // painted it. The count is compared after the worker has ended.
        if (list.GetItemText(row, 2) != result) ++mismatches;
      }
    });
    QCOMPARE(mismatches, 0);
    // The model catches up in its own time, so the last row written is waited for. Row 0 was
    // written long before it and is then compared without a wait.
    QTRY_COMPARE(list.Model().index(kRows - 1, 2).data().toString(), QStringLiteral("name1999:OK"));
    QCOMPARE(list.Model().index(0, 2).data().toString(), QStringLiteral("name0:OK"));
  }

  void aLargeFillReachesTheViewInOneBatch() {
    CListCtrl list;
    list.InsertColumn(0, "name", 100);
    list.InsertColumn(1, "index", 100);
    list.InsertItem(0, "old");
    // Shows the "old" row before the spies exist, so its own insertion is not counted below.
    QCoreApplication::processEvents();
    QSignalSpy inserted(&list.Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&list.Model(), &QAbstractItemModel::modelReset);

    list.DeleteAllItems();
    constexpr int kRows = 100000;
    for (int row = 0; row < kRows; ++row) {
      QCOMPARE(list.InsertItem(row, "f" + std::to_string(row)), row);
      list.SetItemText(row, 1, "F");
    }
    QCOMPARE(list.GetItemCount(), kRows);
    // The event loop has not turned since the fill began: clearing has told the view at once, by
    // one reset, while the 100000 new rows are still held back. The next turn reports them all in
    // a single rowsInserted.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(list.Model().rowCount(), kRows);
    QCOMPARE(list.Model().index(kRows - 1, 0).data().toString(), QStringLiteral("f99999"));
  }

  void insertingAmongShownRowsMovesTheRest() {
    CListCtrl list;
    list.InsertColumn(0, "name", 100);
    list.InsertItem(0, "a");
    list.InsertItem(1, "c");
    QCoreApplication::processEvents();
    QCOMPARE(list.InsertItem(1, "b"), 1);
    // No events were processed after the insertion, yet the model already counts "b". Inserting
    // among rows the view knows takes effect at once, unlike rows added to a list just cleared.
    QCOMPARE(list.Model().rowCount(), 3);
    QCOMPARE(list.GetItemText(2, 0), std::string("c"));
    // With three rows the last is 2, so row 3 is refused rather than added, and reading row 7
    // gives an empty string.
    QVERIFY(!list.SetItemText(3, 0, "x"));
    QCOMPARE(list.GetItemText(7, 0), std::string());
  }

  void aWorkersStreamOfChangesIsShownAFewTimesEndingWithTheLast() {
    std::atomic<int> stored{0};
    int shown = 0, applies = 0;
    // The callback reads the newest value instead of being handed one, so skipped requests lose
    // nothing but the steps between.
    kit::CoalescedUpdate update([&] {
      shown = stored;
      ++applies;
    });
    auto fromWorker = [&](int value) {
      // Each change comes from a thread of its own, which makes the request a worker's. Joining at
      // once keeps the values in order.
      std::thread([&] {
        stored = value;
        update.Request();
      }).join();
    };
    // The UI turns its loop after every change, as it would between files;
    // once the first change is shown, the rest wait for a frame.
    constexpr int kChanges = 200;
    for (int value = 1; value <= kChanges; ++value) {
      fromWorker(value);
      QCoreApplication::processEvents();
    }
    // The 200 changes must cost fewer than 100 updates, and the last value must still arrive,
    // which the next line waits for.
    QVERIFY2(applies < kChanges / 2, qPrintable(QString::number(applies)));
    QTRY_COMPARE(shown, kChanges);

    // Right after a worker's change is shown, the UI thread's own change
    // does not wait out the worker's frame.
    fromWorker(kChanges + 1);
    // A tight loop, as QTRY_COMPARE pauses between checks and the worker's frame could run out in
    // such a pause. The UI thread's request below has to come while that frame is still running,
    // and one turn of the loop must be enough to show it.
    QDeadlineTimer deadline(kWait);
    while (shown != kChanges + 1 && !deadline.hasExpired()) QCoreApplication::processEvents();
    QCOMPARE(shown, kChanges + 1);
    stored = -1;
    update.Request();
    QCoreApplication::processEvents();
    QCOMPARE(shown, -1);
  }

  void whatAWorkerStoredIsShownBeforeItsNextRequestIsServed() {
    CDialog window(IDD_PROGRESS);
    QVERIFY(window.Create());
    CWnd* label = window.GetDlgItem(IDC_CURRENT_FILE);
    auto* widget = qobject_cast<QLabel*>(window.ControlWidget(IDC_CURRENT_FILE));
    // The UI thread is blocked in join here, so this works only because SetWindowText does not
    // wait for that thread.
    std::thread([&] { label->SetWindowText("a.txt"); }).join();
    QCoreApplication::processEvents();
    QCOMPARE(widget->text(), QStringLiteral("a.txt"));  // shown at once; the next waits for a frame

    QString shownDuringBox;
    kit::MessageBoxSeam::SetNextAnswer([&](const kit::ShownMessageBox&) {
      shownDuringBox = widget->text();
      return IDOK;
    });
    RunOnWorker([&] {
      // "a.txt" has just been shown, so this text would wait for a frame. The box request right
      // behind it must bring it out first, and the callback reads the label while the box is up to
      // prove it.
      label->SetWindowText("b.txt");
      ShowMessageBox(&window, "フォルダの作成に失敗しました。", QString(), MB_OK);
    });
    QCOMPARE(shownDuringBox, QStringLiteral("b.txt"));
  }

  void barPositionFromWorkerIsClampedAndShown() {
    CDialog window(IDD_PROGRESS);
    CProgressCtrl bar;
    QVERIFY(window.Create());
    window.BindControl(IDC_PROGRESS, bar);
    bar.SetRange(1, 5);
    // Read on the worker, compared here: a failed comparison off the test's
    // thread would not fail the test.
    int previous = -1;
    int clamped = -1;
    RunOnWorker([&] {
      // SetPos returns the position it replaces. The range is 1 to 5, so the 0 is raised to 1 and
      // both reads give 1.
      previous = bar.SetPos(0);  // below the minimum, as a run's first success sends
      clamped = bar.GetPos();
      bar.SetPos(4);
    });
    QCOMPARE(previous, 1);
    QCOMPARE(clamped, 1);
    QCOMPARE(bar.GetPos(), 4);
    auto* widget = qobject_cast<QProgressBar*>(window.ControlWidget(IDC_PROGRESS));
    QTRY_COMPARE(widget->value(), 4);
    QCOMPARE(widget->minimum(), 1);
    QCOMPARE(widget->maximum(), 5);
    // Called on the UI thread, these reach the widget without a turn of the event loop. The
    // numbers do not fit in 16 bits and must come through whole.
    bar.SetRange32(1, 100000);
    bar.SetPos(99999);
    QCOMPARE(widget->value(), 99999);
  }

  void labelTextFromWorkerIsStoredAtOnce() {
    CDialog window(IDD_PROGRESS);
    QVERIFY(window.Create());
    CWnd* label = window.GetDlgItem(IDC_CURRENT_FILE);
    QString readBack;
    RunOnWorker([&] {
      // The text looks like markup, which a QLabel left to detect the format would render. It must
      // appear letter for letter, hence the check for PlainText.
      label->SetWindowText("<b>あ.txt</b>");
      readBack = label->GetWindowText();
    });
    QCOMPARE(readBack, QStringLiteral("<b>あ.txt</b>"));
    auto* widget = qobject_cast<QLabel*>(window.ControlWidget(IDC_CURRENT_FILE));
    QTRY_COMPARE(widget->text(), QStringLiteral("<b>あ.txt</b>"));
    QCOMPARE(widget->textFormat(), Qt::PlainText);
  }

  void shellRequestsKeepTheBytesOfAPath_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("web address") << QByteArray("https://zentabi.example.org/")
                                 << QByteArray("https://zentabi.example.org/");
    QTest::newRow("UTF-8 path") << QByteArray("/tmp/あ b.log") << QByteArray("file:///tmp/%E3%81%82%20b.log");
    // The bytes 82 A0 are not valid UTF-8, so going through a QString would lose them. Each is
    // escaped as it is, giving %82%A0.
    QTest::newRow("code page 932 path")
        << QByteArray("/tmp/\x82\xa0.log") << QByteArray("file:///tmp/%82%A0.log");
    // The colon must not make the part before it look like a URL scheme.
    QTest::newRow("path with a colon") << QByteArray("/tmp/a:b") << QByteArray("file:///tmp/a%3Ab");
  }

  void shellRequestsKeepTheBytesOfAPath() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, url);
    QCOMPARE(kit::ShellUrlFor(target.toStdString()).toEncoded(), url);
  }

  void shellRequestFromWorkerIsMadeOnTheUiThread() {
    kit::ShellOpenSeam::Record(true);
    RunOnWorker([] { ShellOpen(nullptr, "Zentabi.log"); });
    kit::ShellOpenSeam::Record(false);
    const std::vector<kit::ShellOpenRequest> requests = kit::ShellOpenSeam::Requests();
    QCOMPARE(requests.size(), size_t(1));
    QVERIFY(requests[0].madeOnUiThread);
    // A relative name is resolved against the current folder before it becomes a URL.
    QCOMPARE(requests[0].url, QUrl::fromLocalFile(QDir::currentPath() + "/Zentabi.log"));
  }

  void threadHandleReportsStillActiveThenTheExitCode() {
    // The latch keeps the thread from ending before the first check, so seeing STILL_ACTIVE does
    // not depend on timing. The thread holds its own reference to it.
    auto release = std::make_shared<std::latch>(1);
    std::unique_ptr<CWorkerThread> thread = CWorkerThread::Begin([release] {
      release->wait();
      return 1u;
    });
    QVERIFY(thread != nullptr);
    QCOMPARE(thread->GetExitCode(), STILL_ACTIVE);
    release->count_down();
    while (thread->GetExitCode() == STILL_ACTIVE) std::this_thread::yield();
    QCOMPARE(thread->GetExitCode(), 1u);
    thread->Close();
  }

  void closingARunningThreadLetsItFinish() {
    auto release = std::make_shared<std::latch>(1);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
      // Captured by value, since the thread goes on after its handle has been closed and destroyed
      // at the end of this block.
      std::unique_ptr<CWorkerThread> thread = CWorkerThread::Begin([release, finished] {
        release->wait();
        *finished = true;
        return 7u;
      });
      thread->Close();
    }
    release->count_down();
    QTRY_VERIFY(finished->load());
  }

  // The forced failure is used up by one Begin: the first gives null and never runs its work, the
  // second starts as usual.
  void aFailedStartGivesNoThreadOnce() {
    CWorkerThread::FailNextBegin();
    bool ran = false;
    QVERIFY(CWorkerThread::Begin([&] {
              ran = true;
              return 1u;
            }) == nullptr);
    QVERIFY(!ran);
    std::unique_ptr<CWorkerThread> thread = CWorkerThread::Begin([] { return 2u; });
    QVERIFY(thread != nullptr);
    while (thread->GetExitCode() == STILL_ACTIVE) std::this_thread::yield();
    QCOMPARE(thread->GetExitCode(), 2u);
  }
};

QTEST_MAIN(WorkerRequestsTest)
#include "WorkerRequestsTest.moc"
