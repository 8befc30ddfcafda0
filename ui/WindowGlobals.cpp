/*
 * Defines the shared window and worker globals, all initially empty.
 */
#include "WindowGlobals.h"

#include "CWorkerThread.h"

CSorterDlg* g_pMainDlg = nullptr;
CMoveProgressDlg* g_pProgressDlg = nullptr;
int16_t g_bFirstTick = 0;
// Needs the full CWorkerThread type for deletion.
std::unique_ptr<CWorkerThread> g_hSortThread;
