/*
 * Orders names by folded bytes, with an integer key that settles most comparisons early.
 */
#include "naming/NameOrder.h"

#include <algorithm>

namespace zentabi {

namespace {

unsigned char FoldedByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

}  // namespace

uint64_t NameOrderKey(std::string_view name) {
  uint64_t key = 0;
  // The first byte ends up highest, so comparing integers compares bytes from the left: "ab" gives
  // 0x4142000000000000.
  for (size_t i = 0; i < 8; ++i) key = key << 8 | (i < name.size() ? FoldedByte(name[i]) : 0);
  return key;
}

bool NameLess(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = FoldedByte(a[i]);
    const unsigned char y = FoldedByte(b[i]);
    if (x != y) return x < y;
  }
  // With an equal common part the shorter name comes first, as the key's zero padding also has it.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // char_traits<char> compares bytes as unsigned
}

}  // namespace zentabi
