// The about window: its texts and banner, the banner's request to the shell,
// every way of closing it, the banner released when the window is gone, and
// the two ways the main window opens it.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "AboutTexts.h"
#include "CAboutDlg.h"
#include "CMenu.h"
#include "CSorterDlg.h"
#include "Resource.h"
#include "ShellOpen.h"
#include "WidgetTestSupport.h"

namespace {

using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;

using Action = std::function<void(CAboutDlg&)>;

// The icon's label has no text and is left out. Sorted, so that a comparison does not hang on the
// order in which the labels were made.
QStringList LabelTexts(const CAboutDlg& dialog) {
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts << label->text();
  }
  texts.sort();
  return texts;
}

// Closes the next about window that comes up, from inside its own loop, and
// says whether it was modal to owner.
void CloseNextAboutWindow(QObject* context, QWidget* owner, bool* modalToOwner) {
  // A child of context, so it goes with the test object if no about window ever comes up. The
  // lambda copies what it captures, as it runs after this function has returned; modalToOwner must
  // still be alive then.
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, [=] {
    auto* dialog = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget());
    // No about window yet: look again at the next tick, 5 ms later.
    if (dialog == nullptr) return;
    // Stopped before the click, so that no later tick acts on another window. The timer is inside
    // its own timeout signal here, hence deleteLater.
    poll->stop();
    poll->deleteLater();
    *modalToOwner = dialog->parentWidget() == owner && dialog->windowModality() == Qt::ApplicationModal;
    // Last, since the click ends the window's loop and its opener may then destroy it.
    QTest::mouseClick(dialog->ControlWidget(IDCANCEL), Qt::LeftButton);
  });
  poll->start(5);
}

}  // namespace

// Qt Test runs the private slots in turn, a slot once for each row of its _data partner. Each test
// makes its own windows on the stack, so only the kit's seams carry over between them; init() and
// cleanup() reset those around each row.
class AboutWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { RecordKitSeams(); }

  void cleanup() { ReleaseKitSeams(); }

  void theWindowShowsTheProgramAndTheBanner() {
    CAboutDlg dialog;
    QVERIFY(dialog.Create());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報 Zentabi"));
    // The release's own line, written out: a version that the build passes
    // wrongly, or none at all, shows here.
    QStringList expected{QStringLiteral("Zentabi Version 1.0.6"), QString::fromUtf8(res::kMakerLine),
                         QString::fromUtf8(res::kHomePageUrl)};
    // In the order LabelTexts() gives.
    expected.sort();
    QCOMPARE(LabelTexts(dialog), expected);
    const auto icons = dialog.findChildren<QLabel*>();
    // LabelTexts() passes over the icon, so it is looked for here.
    QVERIFY(std::any_of(icons.begin(), icons.end(), [](QLabel* l) { return !l->pixmap().isNull(); }));

    auto* banner = qobject_cast<QPushButton*>(dialog.ControlWidget(IDOK));
    QVERIFY(banner->text().isEmpty());
    QVERIFY(!banner->icon().isNull());
    QCOMPARE(banner->iconSize(), QSize(144, 45));
    // A failed QVERIFY returns from the test, so the size below is never read through null.
    QVERIFY(dialog.Banner().GetSafeHandle() != nullptr);
    QCOMPARE(dialog.Banner().GetSafeHandle()->size(), QSize(144, 45));
    // The close button is the default: Enter closes rather than opening the page.
    QVERIFY(qobject_cast<QPushButton*>(dialog.ControlWidget(IDCANCEL))->isDefault());
  }

  void everyTextFitsItsControl() {
    CAboutDlg dialog;
    QVERIFY(dialog.Create());
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      // Both in pixels; a text exactly as wide as its label still fits.
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
               qPrintable(label->text()));
    }
  }

  void theBannerAsksTheShellToOpenTheHomePage() {
    CAboutDlg dialog;
    QVERIFY(dialog.Create());
    // Clicked twice: the first click must neither close the window, though the button's id is
    // IDOK, nor keep the second from asking again.
    QTest::mouseClick(dialog.ControlWidget(IDOK), Qt::LeftButton);
    QTest::mouseClick(dialog.ControlWidget(IDOK), Qt::LeftButton);
    const std::vector<kit::ShellOpenRequest> requests = kit::ShellOpenSeam::Requests();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].url, QUrl(QString::fromUtf8(res::kHomePageUrl)));
    QCOMPARE(requests[0].owner.data(), &dialog);
    QVERIFY(requests[0].madeOnUiThread);
    QVERIFY(dialog.IsWindowCreated() && dialog.isVisible());
  }

  void everyWayOfClosingEndsWithCancelAndReleasesTheBanner_data() {
    QTest::addColumn<Action>("close");
    QTest::newRow("閉じる button") << Action(
        [](CAboutDlg& d) { QTest::mouseClick(d.ControlWidget(IDCANCEL), Qt::LeftButton); });
    // Sent to the window rather than to a button, so it is the default button that answers.
    QTest::newRow("Enter") << Action([](CAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Return); });
    QTest::newRow("Escape") << Action([](CAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    QTest::newRow("close box") << Action([](CAboutDlg& d) { d.close(); });
  }

  void everyWayOfClosingEndsWithCancelAndReleasesTheBanner() {
    QFETCH(Action, close);
    CAboutDlg dialog;
    QVERIFY(dialog.Create());
    QVERIFY(dialog.Banner().GetSafeHandle() != nullptr);
    // Held here only to watch the picture's other owners let go of it.
    const QPixmap watched = *dialog.Banner().GetSafeHandle();
    // QPixmap copies share one picture, and isDetached() is true only for its last holder. A copy
    // left in Qt's cache would keep it false after the window had let go.
    QPixmapCache::clear();
    QVERIFY(!watched.isDetached());

    close(dialog);
    QCOMPARE(dialog.result(), IDCANCEL);
    QVERIFY(!dialog.IsWindowCreated());
    QVERIFY(dialog.Banner().GetSafeHandle() == nullptr);
    // deleteLater() waits for an event loop, and none runs here, so the deletion is delivered by
    // hand. Until then the button's icon may still hold the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the button goes
    QVERIFY(watched.isDetached());
    QVERIFY(kit::ShellOpenSeam::Requests().empty());
  }

  void theWindowCanBeRunAgainAfterItsBannerWasReleased() {
    CAboutDlg dialog;
    // Queued beforehand, as DoModal() blocks; it fires once the window's loop runs.
    QTimer::singleShot(0, &dialog, [&] { dialog.EndDialog(IDCANCEL); });
    QCOMPARE(dialog.DoModal(), IDCANCEL);
    QVERIFY(dialog.Banner().GetSafeHandle() == nullptr);
    QVERIFY(dialog.Create());
    QVERIFY(dialog.Banner().GetSafeHandle() != nullptr);
    QVERIFY(!qobject_cast<QPushButton*>(dialog.ControlWidget(IDOK))->icon().isNull());
  }

  void theMainWindowOpensItFromHelpAndFromItsContextMenu_data() {
    // The rows hold functions, not actions, because the main window exists only once the test
    // itself has made it.
    QTest::addColumn<std::function<QAction*(CSorterDlg&)>>("item");
    QTest::newRow("Help > About") << std::function<QAction*(CSorterDlg&)>(
        [](CSorterDlg& main) { return main.FindMenuCommand(IDM_ABOUT); });
    QTest::newRow("context menu") << std::function<QAction*(CSorterDlg&)>(
        [](CSorterDlg& main) { return main.GetSystemMenu()->FindCommand(IDM_SYS_ABOUT); });
  }

  void theMainWindowOpensItFromHelpAndFromItsContextMenu() {
    QFETCH(std::function<QAction*(CSorterDlg&)>, item);
    CSorterDlg main;
    QVERIFY(main.Create());
    bool modalToMain = false;
    // Set up before the trigger, which returns only when the about window has closed. If none
    // opens, modalToMain stays false and the check below fails.
    CloseNextAboutWindow(this, &main, &modalToMain);
    item(main)->trigger();
    QVERIFY(modalToMain);
    QVERIFY(main.IsWindowCreated());
  }
};

QTEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
