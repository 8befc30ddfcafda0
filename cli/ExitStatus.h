// What the command line's exit status tells a script.
#pragma once

namespace zentabi::cli {

constexpr int kExitDone = 0;           // every row done, or nothing to do
constexpr int kExitSomeStayed = 1;     // some rows failed, stayed, or the user said no
constexpr int kExitRefused = 2;        // usage, a folder that is none, no terminal to ask on
constexpr int kExitCouldNotStart = 3;  // another run or undo held the folder or the record; no record to use
// A run went, but its journal or its log could not be written: undo may not
// take it all back, or the log lacks lines. Before kExitSomeStayed.
constexpr int kExitRecordFailed = 4;

// A run or undo a signal stopped ends as the shell reports a process the
// signal killed: 130 for SIGINT, 143 for SIGTERM.
constexpr int ExitForSignal(int signal) {
  return 128 + signal;
}

}  // namespace zentabi::cli
