// The three things the program does without a window: list a folder's plan,
// sort it, and undo the newest run, over the same engine, journal and locks
// as the window, so that either takes back what the other did. Each returns
// the exit status (ExitStatus.h); the folder's and the log's bytes are the
// command line's, in the active code page.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Console.h"
#include "NamePatterns.h"
#include "files/FileServices.h"
#include "naming/IndexStyle.h"
#include "plan/RowChoice.h"

namespace zentabi::cli {

struct CommandRequest {
  std::string folder;            // --list, --run: absolute, ending in "/"
  std::string workingDirectory;  // where the run log goes, as the window's; empty when unknown
  bool nulSeparated = false;
  bool copyThenDelete = false;
  bool noLog = false;
  bool yes = false;
  bool giveUp = false;  // --undo: give up the newest run, refused for its folder away
  // --list, --run: how the index folders are named.
  IndexStyle indexStyle = kDefaultIndexStyle;
  // --list, --run: the files left out.
  NamePatterns patterns;
  // --list, --run: what every row whose name is taken does.
  ClashChoice onClash = ClashChoice::kMethodDefault;
  // --list, --run: the plan file to take the rows from ("-": standard input); empty: none.
  std::string planFile;
  std::FILE* answers = stdin;  // where a question's answer is read
};

int ListFolder(const CommandRequest& request, Console& console, const FileServices& services);
// abort: raised by the stopping signals (StopSignals.h) or by a test.
int RunFolder(const CommandRequest& request, Console& console, const FileServices& services,
              std::atomic<int16_t>& abort);
int UndoNewestRun(const CommandRequest& request, Console& console, const FileServices& services,
                  std::atomic<int16_t>& abort);

}  // namespace zentabi::cli
