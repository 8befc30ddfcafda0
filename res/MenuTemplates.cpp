/*
 * Holds the main menu and the file list's context menu as flat constant rows, and MenuTemplates
 * hands both out as one span.
 */
#include <array>

#include "Resource.h"
#include "ResourceParts.h"

namespace res {

namespace {

using kit::MenuItemTemplate;

// Flags alone give the nesting: kMenuPopup opens a submenu and kMenuEnd marks the last item of a
// level. ヘルプ ends the bar and バージョン情報 ends the submenu, so an item added after either must take
// kMenuEnd over.
constexpr std::array kMainMenuItems{
    MenuItemTemplate{kit::kMenuCommand, IDM_SETTINGS, "設定(&S)..."},
    MenuItemTemplate{kit::kMenuCommand, IDM_UNDO, "元に戻す(&U)..."},
    MenuItemTemplate{kit::kMenuPopup | kit::kMenuEnd, 0, "ヘルプ(&H)"},
    // The command F1 sends: the same help page.
    MenuItemTemplate{kit::kMenuCommand, ID_HELP, "Zentabi のヘルプ(&H)\tF1"},
    MenuItemTemplate{kit::kMenuCommand | kit::kMenuEnd, IDM_ABOUT, "バージョン情報(&A)..."},
};

// The file list's: which rows go.
constexpr std::array kFileListMenuItems{
    MenuItemTemplate{kit::kMenuCommand, IDM_CHECK_ALL, "すべて選択(&A)"},
    MenuItemTemplate{kit::kMenuCommand, IDM_UNCHECK_ALL, "すべて解除(&N)"},
    MenuItemTemplate{kit::kMenuSeparator, 0, ""},
    MenuItemTemplate{kit::kMenuCommand | kit::kMenuEnd, IDM_UNCHECK_HIDDEN, "隠しファイルを除外(&H)"},
};

constexpr std::array kMenus{
    kit::MenuTemplate{IDR_MAIN_MENU, kMainMenuItems},
    kit::MenuTemplate{IDR_FILE_LIST_MENU, kFileListMenuItems},
};

}  // namespace

std::span<const kit::MenuTemplate> MenuTemplates() {
  return kMenus;
}

}  // namespace res
