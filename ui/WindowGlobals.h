// The windows that others reach through process-wide pointers: the main
// window, whose list the worker reads and writes, and the progress window
// the worker runs for. Each window sets its pointer when it initialises.
#pragma once

class CSorterDlg;
class CMoveProgressDlg;

extern CSorterDlg* g_pMainDlg;
extern CMoveProgressDlg* g_pProgressDlg;
