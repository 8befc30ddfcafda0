#include "DialogBaseUnits.h"

#include <QFont>
#include <QFontMetrics>

namespace kit {

namespace {

// Multiplies and divides rounding half away from zero, as the platform's
// MulDiv does, so positions agree with the platform's to the pixel.
int MulDiv(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

DialogBaseUnits DialogBaseUnits::Measure(const QFont& font) {
  QFontMetrics metrics(font);
  const int alphabetWidth =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The platform's average: (width of the 52 letters / 26 + 1) / 2, in integers.
  return DialogBaseUnits((alphabetWidth / 26 + 1) / 2, metrics.height());
}

int DialogBaseUnits::MapX(int dialogUnits) const {
  return MulDiv(dialogUnits, m_baseX, 4);
}

int DialogBaseUnits::MapY(int dialogUnits) const {
  return MulDiv(dialogUnits, m_baseY, 8);
}

QRect DialogBaseUnits::MapRect(int x, int y, int cx, int cy) const {
  return QRect(MapX(x), MapY(y), MapX(cx), MapY(cy));
}

}  // namespace kit
