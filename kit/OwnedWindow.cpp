#include "OwnedWindow.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace kit {

namespace {

QMargins FrameMargins(const QWidget& window) {
  return window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
}

// Where frame's top left corner goes so that as much of frame as fits is on
// screen; when it does not all fit, its top left part is the part kept on
// screen.
QPoint OnScreenTopLeft(const QRect& screen, QRect frame) {
  frame.moveRight(std::min(frame.right(), screen.right()));
  frame.moveBottom(std::min(frame.bottom(), screen.bottom()));
  frame.moveLeft(std::max(frame.left(), screen.left()));
  frame.moveTop(std::max(frame.top(), screen.top()));
  return frame.topLeft();
}

}  // namespace

void PlaceOverOwner(QWidget& window) {
  QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
  if (owner == nullptr || !window.isWindow() || window.testAttribute(Qt::WA_Moved)) return;

  // Qt makes it so when both windows exist as the dialog is made; this holds
  // whichever was made first.
  if (window.windowHandle() != nullptr && owner->windowHandle() != nullptr)
    window.windowHandle()->setTransientParent(owner->windowHandle());

  // Until it is first mapped, a window's frame is unknown: the window
  // manager that framed the owner frames it alike.
  QMargins margins = FrameMargins(window);
  if (margins.isNull()) margins = FrameMargins(*owner);
  QRect frame(QPoint(), window.size().grownBy(margins));
  frame.moveCenter(owner->frameGeometry().center());
  QScreen* screen = owner->screen();
  window.move(screen != nullptr ? OnScreenTopLeft(screen->availableGeometry(), frame) : frame.topLeft());
  // Placed for the owner, not by anyone: the next showing places it again.
  window.setAttribute(Qt::WA_Moved, false);
}

}  // namespace kit
