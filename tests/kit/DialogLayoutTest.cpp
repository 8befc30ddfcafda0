// A dialog built from a template: the face that stands in for the template's
// font, pixel geometry from that face's measured dialog base units, the menu
// bar above the client area, styles, and radio groups.
#include <QButtonGroup>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <array>

#include "CBitmap.h"
#include "CButton.h"
#include "CDialog.h"
#include "CWnd.h"
#include "Resource.h"
#include "Resources.h"

namespace {

using kit::ControlKind;
using kit::ControlTemplate;

// Builds dialogs from templates and compares the widgets that result with the template's values.
// Geometry is checked against pixels worked out for one font, so those tests first call
// UnlessMetricsDiffer and stop with a clear message if the font measures otherwise. Other tests
// need no fixed pixels: they compare controls, client area and menu bar with one another, or look
// at styles, pictures and radio groups. Each test creates its own CDialog and reaches the Qt
// widgets through ControlWidget.
constexpr std::array kGroupedControls{
    ControlTemplate{101, ControlKind::kAutoRadio, kit::kGroup, "a1", 5, 5, 40, 10},
    ControlTemplate{102, ControlKind::kAutoRadio, kit::kNoStyle, "a2", 5, 17, 40, 10},
    ControlTemplate{103, ControlKind::kStaticText, kit::kNoStyle, "between", 5, 29, 40, 8},
    ControlTemplate{104, ControlKind::kAutoRadio, kit::kNoStyle, "a3", 5, 39, 40, 10},
    ControlTemplate{201, ControlKind::kAutoRadio, kit::kGroup, "b1", 60, 5, 40, 10},
    ControlTemplate{202, ControlKind::kAutoRadio, kit::kNoStyle, "b2", 60, 17, 40, 10},
    ControlTemplate{300, ControlKind::kStaticText, kit::kNoStyle, "A && B &C", 60, 29, 40, 8},
};
// Has no menu and an id of its own; it is handed to CDialog directly and not looked up by number
// as the program's templates are.
constexpr kit::DialogTemplate kGroupedDialog{
    9001, "groups", 120, 60, "ＭＳ Ｐゴシック", 9, kit::kCaption, 0, kGroupedControls};

// The 52 letters whose average width gives the horizontal base unit. An average over both cases is
// wanted, as single letters of a proportional font differ in width.
const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// The pixels below are worked out by hand for IPAPGothic at 9 points on the
// offscreen platform (96 dpi): the 52 letters are 369 pixels wide, a line 13
// high, so the base units are 7 (the average 369 / 52 = 7.1, rounded) and 13.
// A template's x and width scale by 7/4, its y and height by 13/8, each
// rounded to the nearest pixel, a half up.
QString UnlessMetricsDiffer() {
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPointSize(9);
  const QFontMetrics metrics(font);
  // An empty string means that the font measures as expected. Otherwise the text carries the
  // measured values, which callers pass to QVERIFY2 as the reason for the failure.
  if (metrics.horizontalAdvance(kAlphabet) == 369 && metrics.height() == 13) return QString();
  return QStringLiteral(
             "IPAPGothic 9 pt measures %1 x %2 here, not 369 x 13: the expected pixels need working out "
             "again")
      .arg(metrics.horizontalAdvance(kAlphabet))
      .arg(metrics.height());
}

}  // namespace

class DialogLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void templateFontMapsToIpaPGothic() {
    CDialog dialog(IDD_MAIN);
    QVERIFY(dialog.Create());
    // QFontInfo tells which font was really found, where dialog.font() would only repeat the name
    // asked for. A control is checked as well, because its font could differ from the dialog's.
    QCOMPARE(QFontInfo(dialog.font()).family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(QFontInfo(dialog.ControlWidget(IDC_FILE_COUNT)->font()).family(), QStringLiteral("IPAPGothic"));
    const QString differ = UnlessMetricsDiffer();
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
    QCOMPARE(dialog.BaseUnits().BaseX(), 7);
    QCOMPARE(dialog.BaseUnits().BaseY(), 13);
  }

  void controlsSitAtTheirDialogUnits_data() {
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("controlId");
    QTest::addColumn<QRect>("pixels");
    QTest::addColumn<QSize>("client");
    // Template rectangle -> pixels; "x.5" marks a half rounded up.
    // 7,7,193,12 -> 12.25, 11.375, 337.75, 19.5; client 247 x 215 -> 432.25 x 349.375
    QTest::newRow("main: folder box")
        << IDD_MAIN << IDC_FOLDER_EDIT << QRect(12, 11, 338, 20) << QSize(432, 349);
    // 200,7,40,13 -> 350, 11.375, 70, 21.125
    QTest::newRow("main: Select") << IDD_MAIN << IDC_SELECT << QRect(350, 11, 70, 21) << QSize(432, 349);
    // 7,27,233,163 -> 12.25, 43.875, 407.75, 264.875
    QTest::newRow("main: file list") << IDD_MAIN << IDC_FILE_LIST << QRect(12, 44, 408, 265)
                                     << QSize(432, 349);
    // 137,194,50,14 -> 239.75, 315.25, 87.5, 22.75
    QTest::newRow("main: Start") << IDD_MAIN << IDOK << QRect(240, 315, 88, 23) << QSize(432, 349);
    // 7,19,164,12 -> 12.25, 30.875, 287, 19.5; client 178 x 61 -> 311.5 x 99.125
    QTest::newRow("progress: bar") << IDD_PROGRESS << IDC_PROGRESS << QRect(12, 31, 287, 20)
                                   << QSize(312, 99);
    // 75,39,27,14 -> 131.25, 63.375, 47.25, 22.75
    QTest::newRow("progress: Abort") << IDD_PROGRESS << IDCANCEL << QRect(131, 63, 47, 23) << QSize(312, 99);
    // 7,96,50,14 -> 12.25, 156, 87.5, 22.75; client 240 x 117 (grown to the right for the index
    // style) -> 420 x 190.125
    QTest::newRow("settings: OK") << IDD_SETTINGS << IDOK << QRect(12, 156, 88, 23) << QSize(420, 190);
    // 29,37,84,33 -> 50.75, 60.125, 147, 53.625; client 143 x 107 -> 250.25 x 173.875
    QTest::newRow("about: banner") << IDD_ABOUT << IDOK << QRect(51, 60, 147, 54) << QSize(250, 174);
  }

  void controlsSitAtTheirDialogUnits() {
    QFETCH(int, templateId);
    QFETCH(int, controlId);
    QFETCH(QRect, pixels);
    QFETCH(QSize, client);
    // Checked before the geometry: with other metrics every row would fail on pixels, which would
    // hide the real cause.
    const QString differ = UnlessMetricsDiffer();
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
    CDialog dialog(templateId);
    QVERIFY(dialog.Create());
    // Position and size are rounded separately, not the right and bottom edges. For Start, 239.75
    // + 87.5 = 327.25 would put the edge at 327, but x 240 and width 88 put it at 328. The
    // position is relative to the client widget, so the menu bar's height plays no part in it.
    QCOMPARE(dialog.ControlWidget(controlId)->geometry(), pixels);
    QCOMPARE(dialog.ControlWidget(controlId)->parentWidget()->size(), client);
  }

  void everyControlLiesInTheClientAreaBelowTheMenuBar_data() {
    QTest::addColumn<int>("templateId");
    QTest::newRow("main window") << IDD_MAIN;
    QTest::newRow("progress window") << IDD_PROGRESS;
    QTest::newRow("settings window") << IDD_SETTINGS;
    QTest::newRow("about window") << IDD_ABOUT;
  }

  void everyControlLiesInTheClientAreaBelowTheMenuBar() {
    QFETCH(int, templateId);
    CDialog dialog(templateId);
    QVERIFY(dialog.Create());
    const kit::DialogTemplate& dialogTemplate = *kit::FindDialogTemplate(templateId);
    // Each of the four templates has an IDCANCEL control, so its parent gives the client area
    // without knowing how the dialog is put together.
    QWidget* client = dialog.ControlWidget(IDCANCEL)->parentWidget();
    for (const ControlTemplate& control : dialogTemplate.controls) {
      // By Windows convention this id is shared by labels that the program never addresses, so a
      // lookup by it names no one control.
      if (control.id == IDC_STATIC) continue;
      const QRect geometry = dialog.ControlWidget(control.id)->geometry();
      // The whole rectangle must fit, not just its corner; on failure the message gives the
      // control's id.
      QVERIFY2(QRect(QPoint(0, 0), client->size()).contains(geometry),
               qPrintable(QString::number(control.id)));
      // Also rules out a control whose width or height was scaled down to nothing.
      QVERIFY(!geometry.isEmpty());
    }
    // The client area holds the template's size; a menu bar adds to it.
    auto* menuBar = dialog.findChild<QMenuBar*>();
    // The menu bar exists exactly when the template names a menu.
    QCOMPARE(menuBar != nullptr, dialogTemplate.menuId != 0);
    const int menuHeight = menuBar != nullptr ? menuBar->height() : 0;
    QCOMPARE(client->y(), menuHeight);
    // For the main window the client area is 432 x 349, so the dialog is 432 wide and 349 plus the
    // menu bar's height tall. The template's size is never reduced to make room for the menu.
    QCOMPARE(dialog.size(), client->size() + QSize(0, menuHeight));
  }

  void mainWindowShape() {
    CDialog dialog(IDD_MAIN);
    QVERIFY(dialog.Create());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zentabi"));
    QVERIFY(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    // It grows from its template's size up (SizableWindowTest).
    QCOMPARE(dialog.minimumSize(), dialog.size());
    QVERIFY(dialog.maximumSize().width() > dialog.width() && dialog.maximumSize().height() > dialog.height());
    auto* start = qobject_cast<QPushButton*>(dialog.ControlWidget(IDOK));
    auto* exit = qobject_cast<QPushButton*>(dialog.ControlWidget(IDCANCEL));
    QVERIFY(start->isDefault());
    QVERIFY(!exit->isDefault());
    // Qt turns autoDefault on for push buttons in a QDialog, and such a button becomes the default
    // as soon as it has the focus. It must be off here, or Enter would press the focused button in
    // place of Start.
    for (auto* button : dialog.findChildren<QPushButton*>()) QVERIFY(!button->autoDefault());
    QCOMPARE(start->text(), QStringLiteral("開始"));
    QVERIFY(qobject_cast<QLineEdit*>(dialog.ControlWidget(IDC_FOLDER_EDIT))->hasFrame());
    QAction* about = dialog.FindMenuCommand(IDM_ABOUT);
    QVERIFY(about != nullptr);
    // The ampersand stays in a menu text, because Qt reads it as the mnemonic mark; static texts
    // lose theirs, as the last test shows.
    QCOMPARE(about->text(), QStringLiteral("バージョン情報(&A)..."));
    QCOMPARE(dialog.FindMenuCommand(IDM_SETTINGS)->text(), QStringLiteral("設定(&S)..."));
  }

  void disabledStyleAndPictures() {
    CDialog settings(IDD_SETTINGS);
    QVERIFY(settings.Create());
    // The log button is disabled by its template alone, as no code has run on the dialog yet; the
    // check box beside it shows that this is not so for every control.
    QVERIFY(!settings.GetDlgItem(IDC_VIEW_LOG)->IsWindowEnabled());
    QVERIFY(settings.GetDlgItem(IDC_SAVE_LOG)->IsWindowEnabled());
    QVERIFY(!kit::LoadIconResource(IDI_MAIN).isNull());
    QCOMPARE(kit::LoadBitmapResource(IDB_BANNER).size(), QSize(144, 45));
    // The icon's id can be loaded as a bitmap as well, which the last comparison below makes use
    // of.
    QCOMPARE(kit::LoadBitmapResource(IDI_MAIN).size(), QSize(32, 32));
    // The window's icon at every size the icon theme has, the XPM at 32 px.
    const QIcon icon = kit::LoadIconResource(IDI_MAIN);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
      QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
    }
    // Compared as images, since QPixmap has no comparison by content. At 32 pixels the icon must
    // give the very picture that the bitmap loader gives.
    QCOMPARE(icon.pixmap(32, 32).toImage(), kit::LoadBitmapResource(IDI_MAIN).toImage());
  }

  void bitmapButtonShowsTheBannerUntilItIsDeleted() {
    CDialog about(IDD_ABOUT);
    QVERIFY(about.Create());
    CBitmap banner;
    // A CBitmap starts out empty, and this null handle is the state DeleteObject returns it to.
    QVERIFY(banner.GetSafeHandle() == nullptr);
    QVERIFY(banner.LoadBitmap(IDB_BANNER));
    // Refused because the object already holds a picture: it must be deleted before another can be
    // attached.
    QVERIFY(!banner.Attach(kit::LoadBitmapResource(IDB_BANNER)));
    about.GetDlgButton(IDOK)->SetBitmap(banner);
    auto* button = qobject_cast<QPushButton*>(about.ControlWidget(IDOK));
    // The picture replaces the caption, and the icon size has to be set to the bitmap's 144 x 45,
    // or Qt would scale the picture down to its usual small icon size.
    QVERIFY(button->text().isEmpty());
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->iconSize(), QSize(144, 45));
    QVERIFY(banner.DeleteObject());
    // The second call finds nothing left to delete and says so with false, doing no harm.
    QVERIFY(!banner.DeleteObject());
    QVERIFY(banner.GetSafeHandle() == nullptr);
    QVERIFY(!banner.LoadBitmap(4242));
  }

  void radioButtonsExcludeWithinTheirGroupOnly() {
    CDialog dialog(kGroupedDialog);
    QVERIFY(dialog.Create());
    auto radio = [&](int id) { return qobject_cast<QRadioButton*>(dialog.ControlWidget(id)); };
    // One click in each group: both stay checked, which they would not if all radio buttons of the
    // dialog excluded one another, as Qt does by default for those with the same parent.
    QTest::mouseClick(radio(101), Qt::LeftButton);
    QTest::mouseClick(radio(201), Qt::LeftButton);
    QVERIFY(radio(101)->isChecked());
    QVERIFY(radio(201)->isChecked());
    // a3 belongs with a1 although a static text stands between them.
    QTest::mouseClick(radio(104), Qt::LeftButton);
    QVERIFY(!radio(101)->isChecked());
    QVERIFY(radio(104)->isChecked());
    QVERIFY(radio(201)->isChecked());
    // The program may clear a radio button, as the platform allows.
    dialog.CheckDlgButton(104, 0);
    // An exclusive QButtonGroup refuses to uncheck its checked button, so clearing 104 with no
    // other taking its place needs more than a plain setChecked(false).
    QCOMPARE(dialog.IsDlgButtonChecked(104), 0);
  }

  void staticTextTakesMnemonicMarksOut() {
    CDialog dialog(kGroupedDialog);
    QVERIFY(dialog.Create());
    // In "A && B &C" the doubled mark stands for one real ampersand and the single one marks a
    // mnemonic, so the text becomes "A & B C".
    QCOMPARE(dialog.GetDlgItemText(300), QStringLiteral("A & B C"));
  }
};

QTEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"
