// Makes a dialog's menu bar from a menu template: top-level commands and
// pop-ups. Choosing a command hands its id to sink. A command's text may name
// its key after a tab ("...\tF1"), as the platform's menu resources do: the
// menu shows the key beside the item, and the window answers it. UI thread.
#pragma once

#include <functional>

#include "DialogTemplate.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace kit {

QMenuBar* BuildMenuBar(const MenuTemplate& menu, QWidget* parent, const std::function<void(int id)>& sink);
// A pop-up menu of the template's items, as TrackPopupMenu shows one.
QMenu* BuildPopupMenu(const MenuTemplate& menu, QWidget* parent, const std::function<void(int id)>& sink);

}  // namespace kit
