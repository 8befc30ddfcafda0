// The order in which a folder's entries are listed: bytes compared with the
// ASCII letters a-z folded to capitals, names that are then equal ordered by
// their raw bytes, so the order is total and does not depend on the kernel.
// Pure; any thread.
#pragma once

#include <string_view>

namespace zentabi {

bool NameLess(std::string_view a, std::string_view b);

}  // namespace zentabi
