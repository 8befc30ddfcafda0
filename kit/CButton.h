// A push button, radio button or check box of a dialog. UI thread.
#pragma once

#include "CWnd.h"

class CBitmap;

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

class CButton : public CWnd {
 public:
  int GetCheck() const;
  void SetCheck(int state);
  // Shows the bitmap's picture in place of the text, at its own size in
  // logical pixels and at the screen's pixel ratio; an empty bitmap removes
  // the picture.
  void SetBitmap(const CBitmap& bitmap);
};
