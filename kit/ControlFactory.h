// Makes the widgets of a dialog template: one per control, child of the
// dialog's client area, at the pixel rectangle its dialog units map to, with
// the template's styles, in tab order. Radio buttons between two group marks
// exclude each other; a group whose button is a tab stop is one stop, on
// its checked button. UI thread.
#pragma once

#include <vector>

#include "DialogBaseUnits.h"
#include "DialogTemplate.h"

class QWidget;

namespace kit {

struct BuiltControl {
  const ControlTemplate* control;
  QWidget* widget;
};

std::vector<BuiltControl> BuildControls(const DialogTemplate& dialog, QWidget* clientArea,
                                        const DialogBaseUnits& units);

}  // namespace kit
