// An errno as the user reads it: the C library's words for it, in the
// language of the user's locale where the library has them, and its number,
// e.g. "許可がありません (13)". Any thread.
#pragma once

#include <string>

namespace zentabi {

// UTF-8, whatever the locale's own character set.
std::string ErrorWords(int error);

}  // namespace zentabi
