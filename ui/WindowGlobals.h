// The windows that others reach through process-wide pointers: the main
// window, whose list the worker reads and writes, and the progress window
// the worker runs for. Each window sets its pointer when it initialises.
// The progress window also keeps its worker here: the first-tick flag and
// the worker's handle, both used on the UI thread only.
#pragma once

#include <cstdint>
#include <memory>

class CSorterDlg;
class CMoveProgressDlg;
class CWorkerThread;

extern CSorterDlg* g_pMainDlg;
extern CMoveProgressDlg* g_pProgressDlg;
extern int16_t g_bFirstTick;                          // 1 until the worker has been started
extern std::unique_ptr<CWorkerThread> g_hSortThread;  // the worker, until a tick sees it ended
