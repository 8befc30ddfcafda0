// The dialog base units of a font, measured as the design's platform does:
// the average width of A-Z and a-z and the line height. A template's dialog
// units become pixels as x * baseX / 4 and y * baseY / 8. UI thread.
#pragma once

#include <QRect>

class QFont;

namespace kit {

class DialogBaseUnits {
 public:
  DialogBaseUnits() = default;
  DialogBaseUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

  static DialogBaseUnits Measure(const QFont& font);

  int BaseX() const { return m_baseX; }
  int BaseY() const { return m_baseY; }

  int MapX(int dialogUnits) const;
  int MapY(int dialogUnits) const;
  QRect MapRect(int x, int y, int cx, int cy) const;

 private:
  int m_baseX = 4;
  int m_baseY = 8;
};

}  // namespace kit
