// The byte classes of code page 932 (Shift-JIS), shared by its code page and
// its upper-case table. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace zentabi::cp932 {

constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// 0x5C (backslash) is a valid second byte; "/" (0x2F) never is.
constexpr bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Length of the character at pos: 2 for a lead byte with a valid second
// byte, else 1 (a lead byte without one counts as a single byte).
constexpr size_t CharLength(std::string_view bytes, size_t pos) {
  return IsLeadByte(static_cast<unsigned char>(bytes[pos])) && pos + 1 < bytes.size() &&
                 IsTrailByte(static_cast<unsigned char>(bytes[pos + 1]))
             ? 2
             : 1;
}

}  // namespace zentabi::cp932
