/*
 * Describes the main window's menu as a flat constant list and hands it out through MenuTemplates.
 */
#include <array>

#include "Resource.h"
#include "ResourceParts.h"

namespace res {

namespace {

using kit::MenuItemTemplate;

// Nesting comes from order: kMenuEnd on the help popup closes the top level, and the entries after
// it are the popup's own, up to the next kMenuEnd.
constexpr std::array kMainMenuItems{
    MenuItemTemplate{kit::kMenuCommand, IDM_SETTINGS, "設定(&S)..."},
    MenuItemTemplate{kit::kMenuCommand, IDM_UNDO, "元に戻す(&U)..."},
    MenuItemTemplate{kit::kMenuPopup | kit::kMenuEnd, 0, "ヘルプ(&H)"},
    // The command F1 sends: the same help page.
    MenuItemTemplate{kit::kMenuCommand, ID_HELP, "Zentabi のヘルプ(&H)\tF1"},
    MenuItemTemplate{kit::kMenuCommand | kit::kMenuEnd, IDM_ABOUT, "バージョン情報(&A)..."},
};

constexpr std::array kMenus{
    kit::MenuTemplate{IDR_MAIN_MENU, kMainMenuItems},
};

}  // namespace

std::span<const kit::MenuTemplate> MenuTemplates() {
  return kMenus;
}

}  // namespace res
