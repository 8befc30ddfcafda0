// Asks the user to confirm a run or an undo on the terminal: prints what will
// happen, then the question with " [y/N]". When standard input is not a
// terminal nothing is asked, and only --yes lets the work go ahead.
#pragma once

#include <cstdio>
#include <string_view>

#include "Console.h"

namespace zentabi::cli {

// details: lines printed before the question (UTF-8, may be empty). yes:
// --yes was given, so nothing is asked or printed. Returns kExitDone when the
// work may go ahead; otherwise the exit status, after printing why nothing
// was done.
int AskConfirmation(Console& console, std::FILE* in, std::string_view details, std::string_view question,
                    bool yes);

// Whether an answer line means yes: "y" or "yes", in any case, blanks around it.
bool IsYes(std::string_view line);

}  // namespace zentabi::cli
