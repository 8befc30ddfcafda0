// Upper-casing of one code page 932 double-byte character, as the platform's
// locale services do it: through Unicode's simple upper-case mapping, kept
// only where the capital is again one double-byte character. Backed by a
// table built on first use; any thread.
#pragma once

#include <cstdint>

namespace zentabi::cp932 {

// pair is lead byte << 8 | second byte; returns the capital's pair, or pair
// itself when the character has no capital in the code page.
uint16_t UpperCaseDoubleByte(uint16_t pair);

}  // namespace zentabi::cp932
