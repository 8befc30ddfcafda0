// The numbers the windows and the kit agree on, with the values the design's
// platform gives them: command ids of the standard buttons, message box
// styles and answers, system commands, the thread's "still active" code.
#pragma once

#include <cstdint>

// Standard command ids, also the answers of message boxes and DoModal.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// A control without an id of its own.
constexpr int IDC_STATIC = -1;
// The standard Help command, raised by F1.
constexpr int ID_HELP = 57670;

// Message box styles: buttons in the low nibble, icon, default button.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;

// System commands of the window menu; the low four bits are the platform's.
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_MAXIMIZE = 0xF030;
constexpr unsigned SC_CLOSE = 0xF060;
constexpr unsigned SC_RESTORE = 0xF120;

// The exit code a thread reports while it runs.
constexpr uint32_t STILL_ACTIVE = 259;

// A report list's extended style: a check box before each row's first cell.
constexpr uint32_t LVS_EX_CHECKBOXES = 0x4;
