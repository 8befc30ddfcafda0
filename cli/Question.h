// The question before a run or an undo, asked on the terminal standard input
// is: what will happen, then the question with " [y/N]". Where standard
// input is no terminal nothing is asked: only --yes lets the work go ahead.
#pragma once

#include <cstdio>
#include <string_view>

#include "Console.h"

namespace zentabi::cli {

// details: lines said before the question (UTF-8, may be empty). yes: --yes
// was given, and nothing is asked or said. kExitDone when the work may go
// ahead; else the exit status, and why nothing was done said.
int AskConfirmation(Console& console, std::FILE* in, std::string_view details, std::string_view question,
                    bool yes);

// Whether an answer line means yes: "y" or "yes", in any case, blanks around it.
bool IsYes(std::string_view line);

}  // namespace zentabi::cli
