/*
 * Maps the dialog button calls onto whichever QAbstractButton the wrapper is attached to; without
 * one, reads give BST_UNCHECKED and writes do nothing.
 */
#include "CButton.h"

#include <QAbstractButton>
#include <QButtonGroup>

#include "CBitmap.h"

namespace {

QAbstractButton* AsButton(QWidget* widget) {
  return qobject_cast<QAbstractButton*>(widget);
}

}  // namespace

int CButton::GetCheck() const {
  QAbstractButton* button = AsButton(Widget());
  return button != nullptr && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
  QAbstractButton* button = AsButton(Widget());
  if (button == nullptr || !button->isCheckable()) return;
  // The platform lets a radio button be cleared directly; an exclusive group
  // would refuse, so it steps aside for the call.
  QButtonGroup* group = button->group();
  // Remembered so that a group that was not exclusive stays that way.
  const bool exclusive = group != nullptr && group->exclusive();
  if (exclusive && state != BST_CHECKED) group->setExclusive(false);
  button->setChecked(state == BST_CHECKED);
  if (exclusive && state != BST_CHECKED) group->setExclusive(true);
}

void CButton::SetBitmap(const CBitmap& bitmap) {
  QAbstractButton* button = AsButton(Widget());
  if (button == nullptr) return;
  if (const QPixmap* picture = bitmap.GetSafeHandle()) {
    button->setIcon(bitmap.Scales());
    // Logical size: a picture 48 pixels wide with a pixel ratio of 2 gives an icon 24 wide.
    button->setIconSize(picture->deviceIndependentSize().toSize());
  } else {
    button->setIcon(QIcon());
  }
}
