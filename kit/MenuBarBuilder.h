// Makes a dialog's menu bar from a menu template: top-level commands and
// pop-ups. Choosing a command hands its id to sink. UI thread.
#pragma once

#include <functional>

#include "DialogTemplate.h"

class QMenuBar;
class QWidget;

namespace kit {

QMenuBar* BuildMenuBar(const MenuTemplate& menu, QWidget* parent, const std::function<void(int id)>& sink);

}  // namespace kit
