// Resource ids of Zentabi's windows, menu, strings and pictures, by kind:
// IDD_ dialog, IDC_ control, IDM_ command, IDR_ menu, IDI_ icon, IDB_ bitmap,
// IDS_ string. IDOK and IDCANCEL come from the kit.
#pragma once

#include "KitConstants.h"

// Dialog templates.
constexpr int IDD_ABOUT = 100;
constexpr int IDD_MAIN = 102;
constexpr int IDD_SETTINGS = 130;
constexpr int IDD_PROGRESS = 131;

// Controls.
constexpr int IDC_FOLDER_EDIT = 1000;
constexpr int IDC_SELECT = 1002;
constexpr int IDC_FILE_LIST = 1003;
constexpr int IDC_FILE_COUNT = 1005;
constexpr int IDC_METHOD_COPY_DELETE = 1006;
constexpr int IDC_METHOD_MOVE = 1007;
constexpr int IDC_SAVE_LOG = 1008;
constexpr int IDC_PROGRESS = 1009;
constexpr int IDC_CURRENT_FILE = 1010;
constexpr int IDC_VIEW_LOG = 1014;
constexpr int IDC_INDEX_GROUP = 1015;
constexpr int IDC_INDEX_FIRST_CHAR = 1016;
constexpr int IDC_INDEX_ROW = 1017;
constexpr int IDC_INDEX_KANA = 1018;

// Commands.
constexpr int IDM_SYS_ABOUT = 16;  // in the window menu; a multiple of 16, below 0xF000
constexpr int IDM_SETTINGS = 32771;
constexpr int IDM_ABOUT = 32772;
constexpr int IDM_UNDO = 32773;
// The file list's context menu: its check boxes.
constexpr int IDM_CHECK_ALL = 32780;
constexpr int IDM_UNCHECK_ALL = 32781;
constexpr int IDM_UNCHECK_HIDDEN = 32782;

// Strings.
constexpr int IDS_ABOUT_MENU = 101;

// Menu, icon, bitmap.
constexpr int IDI_MAIN = 128;
constexpr int IDR_MAIN_MENU = 129;
constexpr int IDR_FILE_LIST_MENU = 135;
constexpr int IDB_BANNER = 140;
