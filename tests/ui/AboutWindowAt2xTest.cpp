// The about window on a screen at twice the pixels: its icon and banner keep
// their sizes and are drawn from pictures with every pixel the screen has,
// not from enlarged ones.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "CAboutDlg.h"
#include "Resource.h"

namespace {

using Picture = std::function<QPixmap(const CAboutDlg&)>;

QPushButton* BannerButton(const CAboutDlg& dialog) {
  return qobject_cast<QPushButton*>(dialog.ControlWidget(IDOK));
}

// Whether part of picture appears in image, pixel for pixel, somewhere.
bool Contains(const QImage& image, const QImage& picture, const QRect& part) {
  for (int top = 0; top + part.height() <= image.height(); ++top) {
    for (int left = 0; left + part.width() <= image.width(); ++left) {
      bool same = true;
      for (int y = 0; same && y < part.height(); ++y) {
        for (int x = 0; same && x < part.width(); ++x)
          same = image.pixel(left + x, top + y) == picture.pixel(part.left() + x, part.top() + y);
      }
      if (same) return true;
    }
  }
  return false;
}

}  // namespace

class AboutWindowAt2xTest : public QObject {
  Q_OBJECT

 private slots:
  void picturesHaveTheScreensPixels_data() {
    QTest::addColumn<Picture>("picture");
    QTest::addColumn<QSize>("designSize");
    QTest::newRow("icon") << Picture([](const CAboutDlg& dialog) {
      for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) return label->pixmap();
      }
      return QPixmap();
    }) << QSize(32, 32);
    QTest::newRow("banner") << Picture([](const CAboutDlg& dialog) {
      const QPushButton* banner = BannerButton(dialog);
      return banner->icon().pixmap(banner->iconSize(), banner->devicePixelRatio());
    }) << QSize(144, 45);
  }

  void picturesHaveTheScreensPixels() {
    QFETCH(Picture, picture);
    QFETCH(QSize, designSize);
    CAboutDlg dialog;
    QVERIFY(dialog.Create());
    QCOMPARE(dialog.devicePixelRatio(), 2.0);
    const QPixmap shown = picture(dialog);
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.deviceIndependentSize().toSize(), designSize);
    QCOMPARE(shown.size(), designSize * 2);
  }

  // The button paints that picture as it is, not the banner enlarged.
  void theBannerIsPaintedPixelForPixel() {
    CAboutDlg dialog;
    QVERIFY(dialog.Create());
    QPushButton* banner = BannerButton(dialog);
    const QImage painted = banner->grab().toImage();
    QCOMPARE(painted.devicePixelRatio(), 2.0);
    const QImage picture = banner->icon().pixmap(banner->iconSize(), 2.0).toImage();
    // Its middle, clear of the button's frame however the style draws it.
    QVERIFY(Contains(painted, picture, picture.rect().adjusted(40, 20, -40, -20)));
  }
};

int main(int argc, char** argv) {
  // Every screen at twice the pixels, read as the application starts.
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  AboutWindowAt2xTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "AboutWindowAt2xTest.moc"
