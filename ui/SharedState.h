// The process-wide state block that the windows and the worker share. All
// zero at process start. The main window writes the folder text, the count
// and the start-up directory; the settings window the options; the progress
// window the abort flag, which the worker reads before each row; the
// session's end (SessionEnd.h) sets it too, with the flag that keeps the
// worker's messages from waiting for a user who has gone. A run takes its
// input from here (SortRunLauncher.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "run/Options.h"

extern std::string g_strFolder;   // folder text as typed or picked, raw bytes
extern std::string g_szStartDir;  // working directory when the main window opened
extern int32_t g_nFileCount;      // number of plan rows
extern int32_t g_nLeftOutCount;   // plan rows the user left out of the run; the bar counts the rest
extern int32_t g_nMoveMethod;     // options: 1 copy then delete, else move directly
extern int32_t g_bSaveLog;
extern int32_t g_bViewLog;
// How the scan names index folders; its default at every start, as the move method.
extern zentabi::IndexStyle g_indexStyle;
extern std::atomic<int16_t> g_bAbort;       // abort requested, written by the UI thread
extern int32_t g_nFailures;                 // files that failed in the current run (worker only)
extern std::atomic<bool> g_bSessionEnding;  // the session is ending, written by the UI thread

namespace zentabi {

// The move method as g_nMoveMethod holds it now: 1 copies then deletes, any
// other value moves directly.
MoveMethod CurrentMoveMethod();
// The options as the globals hold them now, each on only where it is 1. A
// run takes them once, as it starts.
Options CurrentOptions();

}  // namespace zentabi
