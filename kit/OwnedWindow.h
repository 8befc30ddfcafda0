// How the kit's dialogs and message boxes stand over the window that owns
// them (their parent's window): framed as a dialog with a title bar, the
// owner's window their transient parent, and centred over it as they are
// shown, kept on the owner's screen.
//
// Qt's own centring guesses the frames from whatever other windows it can
// measure and is off where there are none; on Wayland only the compositor
// places windows, and the transient parent is what tells it where a dialog
// belongs. UI thread.
#pragma once

#include <Qt>

class QWidget;

namespace kit {

// The frame a dialog template with a system menu gives: a dialog window
// with a title bar, the caption and a close box. Never a sheet, which Qt
// leaves without a title bar on Wayland.
inline constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// From the window's showEvent, once its size is final. Does nothing for a
// window without an owner or one placed explicitly before it was shown.
void PlaceOverOwner(QWidget& window);

}  // namespace kit
