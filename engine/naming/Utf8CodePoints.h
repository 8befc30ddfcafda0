// Walking UTF-8 that need not be valid, a code point at a time.
#pragma once

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentabi {

// The code point at pos, advancing pos; an ill-formed byte gives -1 and
// advances by that one byte.
inline UChar32 NextCodePoint(std::string_view text, size_t& pos) {
  auto i = static_cast<int32_t>(pos);
  UChar32 c;
  U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
  pos = c < 0 ? pos + 1 : static_cast<size_t>(i);
  return c;
}

}  // namespace zentabi
