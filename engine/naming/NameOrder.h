// The order in which a folder's entries are listed: bytes compared with the
// ASCII letters a-z folded to capitals, names that are then equal ordered by
// their raw bytes, so the order is total and does not depend on the kernel.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace zentabi {

bool NameLess(std::string_view a, std::string_view b);

// A name's first eight bytes as the order folds them, a shorter name padded
// with 0 (which no name holds, so it comes first as NameLess has it): where
// two keys differ they order their names as NameLess does; equal keys leave
// it to NameLess. A million names sort by integers, comparing names only on ties.
uint64_t NameOrderKey(std::string_view name);

}  // namespace zentabi
