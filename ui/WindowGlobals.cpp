#include "WindowGlobals.h"

CSorterDlg* g_pMainDlg = nullptr;
CMoveProgressDlg* g_pProgressDlg = nullptr;
