// Dialog and menu templates as plain data: what res/ holds for each window
// and what CDialog builds its controls from. Positions and sizes are in
// dialog units; texts are UTF-8. Templates are constants with static storage
// and may be read from any thread.
#pragma once

#include <cstdint>
#include <span>

namespace kit {

enum class ControlKind {
  kPushButton,  // the default button carries kDefault
  kEdit,
  kStaticText,
  kStaticIcon,  // resourceId names the icon
  kGroupBox,
  kAutoRadio,  // radio buttons between two kGroup marks exclude each other
  kAutoCheckBox,
  kListReport,  // report-view list control
  kProgressBar,
};

// Control styles, combinable.
enum ControlStyle : uint32_t {
  kNoStyle = 0,
  kTabStop = 1u << 0,
  kGroup = 1u << 1,     // starts a new group
  kDisabled = 1u << 2,  // disabled at creation
  kBorder = 1u << 3,
  kDefault = 1u << 4,  // the window's default push button
  kAutoHScroll = 1u << 5,
  kNoPrefix = 1u << 6,  // "&" is shown, not a mnemonic
  kBitmap = 1u << 7,    // push button that shows a bitmap instead of text
  kSingleSel = 1u << 8,
  kNoLabelWrap = 1u << 9,
  kNoSortHeader = 1u << 10,
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  uint32_t style;
  const char* text;
  int x, y, cx, cy;
  int resourceId = 0;  // icon of a kStaticIcon
};

// Window styles.
enum DialogStyle : uint32_t {
  kCaption = 1u << 0,
  kSysMenu = 1u << 1,
  kMinimizeBox = 1u << 2,
  kModalFrame = 1u << 3,
  kAppWindow = 1u << 4,   // shown in the taskbar
  kThickFrame = 1u << 5,  // the user may size it, from its template's size up
  kMaximizeBox = 1u << 6,
};

// How a control follows its window as the user sizes it, as a dialog's
// dynamic layout has it: of every pixel the client area grows beyond the
// template's size, the control moves moveX and moveY percent of it and
// grows by sizeX and sizeY percent. All zero: it stays where it was put.
struct ControlLayout {
  int moveX = 0, moveY = 0, sizeX = 0, sizeY = 0;
};

struct DialogTemplate {
  int id;
  const char* caption;
  int cx, cy;            // client area, dialog units
  const char* fontName;  // as the template names it; the kit maps it to a Linux face
  int pointSize;
  uint32_t style;
  int menuId;                                 // 0: no menu bar
  std::span<const ControlTemplate> controls;  // in tab order
  // By control, in the controls' order; one past its end stays where it is.
  std::span<const ControlLayout> layout = {};
};

// Menu items in the manner of a menu resource: a pop-up's items follow it
// and end with the item marked kMenuEnd; the last top-level item is marked
// kMenuEnd too.
enum MenuItemFlag : uint32_t {
  kMenuCommand = 0,
  kMenuPopup = 1u << 0,
  kMenuSeparator = 1u << 1,
  kMenuEnd = 1u << 2,
};

struct MenuItemTemplate {
  uint32_t flags;
  int commandId;  // 0 for pop-ups and separators
  const char* text;
};

struct MenuTemplate {
  int id;
  std::span<const MenuItemTemplate> items;
};

}  // namespace kit
