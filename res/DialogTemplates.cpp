/*
 * Describes the program's four windows as constant tables built at compile time. Each window has
 * an array of controls, and a row in kDialogs joins that array to the window's id, title, size,
 * font, style and menu. The main window's row also takes a layout table, matched to its controls
 * by position. DialogTemplates hands out a view of kDialogs, which RegisterProgramResources puts
 * into the table it registers with the kit.
 */
#include <array>

#include "AboutTexts.h"
#include "Resource.h"
#include "ResourceParts.h"
#include "Version.h"

namespace res {

namespace {

using kit::ControlKind;
using kit::ControlTemplate;
using kit::DialogTemplate;

// All four dialogs use this face at size 9. The rectangles below are fixed numbers, so another
// face or size changes the room the labels need without moving any control.
constexpr char kFont[] = "ＭＳ Ｐゴシック";
// The part of the style all four windows share; the main window adds the bits for resizing,
// minimizing and maximizing to it.
constexpr uint32_t kPopupStyle = kit::kCaption | kit::kSysMenu | kit::kModalFrame;

// The four numbers are left, top, width and height in the units of the dialog's own size. The main
// window is 247 wide with a margin of 7, so the list (7 + 233) and 終了 (190 + 50) both end at 240.
// The order of the rows must match kMainLayout.
constexpr std::array kMainControls{
    ControlTemplate{IDOK, ControlKind::kPushButton, kit::kDefault | kit::kTabStop, "開始", 137, 194, 50, 14},
    ControlTemplate{IDCANCEL, ControlKind::kPushButton, kit::kTabStop, "終了", 190, 194, 50, 14},
    ControlTemplate{IDC_FOLDER_EDIT, ControlKind::kEdit, kit::kBorder | kit::kTabStop | kit::kAutoHScroll, "",
                    7, 7, 193, 12},
    ControlTemplate{IDC_SELECT, ControlKind::kPushButton, kit::kTabStop, "選択", 200, 7, 40, 13},
    ControlTemplate{IDC_FILE_LIST, ControlKind::kListReport,
                    kit::kNoLabelWrap | kit::kNoSortHeader | kit::kBorder | kit::kTabStop, "", 7, 27, 233,
                    163},
    ControlTemplate{IDC_STATIC, ControlKind::kStaticText, kit::kNoStyle, "ファイル数　：", 7, 197, 39, 8},
    // Up to the buttons: the count may say which folders it left out; two
    // lines down to the frame, for a hint beside it.
    ControlTemplate{IDC_FILE_COUNT, ControlKind::kStaticText, kit::kNoStyle, "", 52, 197, 83, 16},
};

// As the user sizes the main window: the list takes the room, the folder box
// the width; the buttons keep to their corners, the count to the bottom.
constexpr std::array kMainLayout{
    kit::ControlLayout{100, 100, 0, 0},  // 開始
    kit::ControlLayout{100, 100, 0, 0},  // 終了
    kit::ControlLayout{0, 0, 100, 0},    // the folder box
    kit::ControlLayout{100, 0, 0, 0},    // 選択
    kit::ControlLayout{0, 0, 100, 100},  // the file list
    kit::ControlLayout{0, 100, 0, 0},    // ファイル数
    kit::ControlLayout{0, 100, 100, 0},  // the count, up to the buttons
};
// Stops the build when a control is added without its layout row. Two rows swapped still give
// equal sizes, so the order has to be kept by hand.
static_assert(kMainLayout.size() == kMainControls.size());

constexpr std::array kProgressControls{
    ControlTemplate{IDCANCEL, ControlKind::kPushButton, kit::kTabStop, "中止", 75, 39, 27, 14},
    ControlTemplate{IDC_PROGRESS, ControlKind::kProgressBar, kit::kBorder, "", 7, 19, 164, 12},
    ControlTemplate{IDC_STATIC, ControlKind::kStaticText, kit::kNoStyle, "ファイル名　：", 7, 7, 39, 8},
    ControlTemplate{IDC_CURRENT_FILE, ControlKind::kStaticText, kit::kNoStyle, "", 53, 7, 118, 8},
};

// The order of the radio buttons matters: kGroup on the first index style starts a new group,
// which keeps the three styles apart from the two move methods listed before it.
constexpr std::array kSettingsControls{
    ControlTemplate{IDOK, ControlKind::kPushButton, kit::kDefault | kit::kTabStop, "設定", 7, 96, 50, 14},
    ControlTemplate{IDCANCEL, ControlKind::kPushButton, kit::kTabStop, "ｷｬﾝｾﾙ", 59, 96, 50, 14},
    ControlTemplate{IDC_STATIC, ControlKind::kGroupBox, kit::kNoStyle, "移動方法", 7, 7, 101, 39},
    ControlTemplate{IDC_METHOD_COPY_DELETE, ControlKind::kAutoRadio, kit::kNoStyle, "コピーしてから削除する",
                    14, 18, 85, 10},
    ControlTemplate{IDC_METHOD_MOVE, ControlKind::kAutoRadio, kit::kNoStyle, "そのまま移動する（高速）", 14,
                    32, 89, 10},
    // Beside the rest, in a window grown to the right: the index style, a
    // group of its own that Tab reaches.
    ControlTemplate{IDC_INDEX_GROUP, ControlKind::kGroupBox, kit::kNoStyle, "索引", 115, 7, 118, 53},
    ControlTemplate{IDC_INDEX_FIRST_CHAR, ControlKind::kAutoRadio, kit::kGroup | kit::kTabStop, "先頭の文字",
                    122, 18, 104, 10},
    ControlTemplate{IDC_INDEX_ROW, ControlKind::kAutoRadio, kit::kNoStyle, "五十音の行（あ行・か行…）", 122,
                    32, 104, 10},
    ControlTemplate{IDC_INDEX_KANA, ControlKind::kAutoRadio, kit::kNoStyle, "かな一文字（あ・い・う…）", 122,
                    46, 104, 10},
    ControlTemplate{IDC_STATIC, ControlKind::kGroupBox, kit::kNoStyle, "その他", 7, 49, 101, 42},
    ControlTemplate{IDC_SAVE_LOG, ControlKind::kAutoCheckBox, kit::kTabStop, "ログを保存する（推奨）", 15, 61,
                    81, 10},
    ControlTemplate{IDC_VIEW_LOG, ControlKind::kAutoCheckBox, kit::kTabStop | kit::kDisabled,
                    "移動完了時にログを見る", 15, 76, 87, 10},
};

// IDCANCEL is the default button here, so Enter closes the window; IDOK is the banner, a bitmap
// button that is neither default nor a tab stop.
constexpr std::array kAboutControls{
    ControlTemplate{IDC_STATIC, ControlKind::kStaticIcon, kit::kNoStyle, "", 13, 11, 20, 21, IDI_MAIN},
    ControlTemplate{IDC_STATIC, ControlKind::kStaticText, kit::kNoPrefix, "Zentabi Version " ZENTABI_VERSION,
                    36, 10, 89, 8},
    ControlTemplate{IDC_STATIC, ControlKind::kStaticText, kit::kNoStyle, kMakerLine, 36, 25, 93, 8},
    ControlTemplate{IDCANCEL, ControlKind::kPushButton, kit::kDefault | kit::kTabStop, "閉じる", 55, 86, 32,
                    14},
    ControlTemplate{IDOK, ControlKind::kPushButton, kit::kBitmap, "", 29, 37, 84, 33},
    ControlTemplate{IDC_STATIC, ControlKind::kStaticText, kit::kNoStyle, kHomePageUrl, 7, 75, 129, 8},
};

// A menu id of 0 means the window has none. Only the main window passes a layout, as only its
// style has a frame the user can drag.
constexpr std::array kDialogs{
    DialogTemplate{IDD_MAIN, "Zentabi", 247, 215, kFont, 9,
                   kPopupStyle | kit::kMinimizeBox | kit::kMaximizeBox | kit::kThickFrame | kit::kAppWindow,
                   IDR_MAIN_MENU, kMainControls, kMainLayout},
    DialogTemplate{IDD_PROGRESS, "ﾌｧｲﾙの移動", 178, 61, kFont, 9, kPopupStyle, 0, kProgressControls},
    DialogTemplate{IDD_SETTINGS, "設定", 240, 117, kFont, 9, kPopupStyle, 0, kSettingsControls},
    DialogTemplate{IDD_ABOUT, "ﾊﾞｰｼﾞｮﾝ情報 Zentabi", 143, 107, kFont, 9, kPopupStyle, 0, kAboutControls},
};

}  // namespace

// The view stays valid for the whole run because kDialogs has static storage.
std::span<const kit::DialogTemplate> DialogTemplates() {
  return kDialogs;
}

}  // namespace res
