// The program's command line: `Zentabi [FOLDER]`, `--help`, `--version`,
// and the window-less `--list FOLDER`, `--run FOLDER`, `--undo`.
// Plain bytes in and out, no Qt: the folder stays the bytes argv gave, so a
// name in any code page reaches the folder text unchanged. Qt's own options
// (-platform, -style...) are not taken here; Qt reads its environment
// variables instead (QT_QPA_PLATFORM...). Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "naming/IndexStyle.h"
#include "plan/RowChoice.h"

namespace zentabi {

struct CommandLine {
  enum class Action { kOpen, kHelp, kVersion, kUsageError, kList, kRun, kUndo };
  Action action = Action::kOpen;
  // kOpen, kList, kRun: the folder text, absolute and ending in "/"; empty
  // when no folder was given (kOpen only). kUsageError: what was wrong.
  std::string folder;
  std::string error;
  // kUsageError: the form the line was meant as, for the usage it names.
  Action meant = Action::kOpen;
  bool nulSeparated = false;    // -z: kList writes raw names, NUL after each field
  bool copyThenDelete = false;  // --copy-then-delete: kList's marks and kRun's method
  bool noLog = false;           // --no-log: kRun and kUndo write no run log
  bool yes = false;             // --yes: kRun and kUndo ask nothing
  bool giveUp = false;          // --give-up: kUndo gives up the newest run when its folder is away
  // --index=char|row|kana (or --index WORD): how kList and kRun name the index folders.
  IndexStyle indexStyle = kDefaultIndexStyle;
  // --exclude PATTERN, --only PATTERN (repeatable): kList and kRun leave out
  // the files whose names these shell patterns say, in the order given.
  std::vector<std::string> excluded = {};
  std::vector<std::string> only = {};
  // --on-clash=skip|both|replace (or --on-clash WORD): what kList's marks
  // and kRun do with every row whose name is taken in its index folder.
  ClashChoice onClash = ClashChoice::kMethodDefault;
  // --plan FILE: kList and kRun take their rows from FILE, as --list -z
  // writes them; empty when not given.
  std::string planFile = {};
};

// arguments excludes the program name. workingDirectory makes a relative
// folder absolute; when it is empty (unreadable) the folder is kept relative.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments,
                             std::string_view workingDirectory);

// What the program prints: --help's text, --version's, and the one line that
// goes to standard error with a usage error. Each ends in a newline.
std::string HelpText(std::string_view programName);
std::string VersionText(std::string_view programName, std::string_view version);
// meant: the form of the line that was wrong (kOpen for the window's).
std::string UsageErrorLine(std::string_view programName, std::string_view error,
                           CommandLine::Action meant = CommandLine::Action::kOpen);

}  // namespace zentabi
