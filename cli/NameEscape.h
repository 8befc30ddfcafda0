// Names as a terminal line shows them, one name never more than one line:
// the bytes as they are where the current locale prints them, a backslash
// doubled, a space as "\ ", the control characters with C escapes ("\n",
// "\t"...), and every other byte it cannot print as "\ooo", as
// `ls --quoting-style=escape` writes them. Reads the locale's character type
// (setlocale); any thread.
#pragma once

#include <string>
#include <string_view>

namespace zentabi::cli {

std::string EscapedName(std::string_view bytes);

}  // namespace zentabi::cli
