// How index folders are named. The first character is the program's own rule
// and the default; the two reading styles go by how a name is read, as a
// Japanese dictionary or address book is ordered: by the 五十音 row of its
// first kana ("か行"), or by that kana itself ("か").
#pragma once

#include <cstdint>
#include <string_view>

namespace zentabi {

enum class IndexStyle : uint8_t { kFirstCharacter, kSyllabaryRow, kKana };

constexpr IndexStyle kDefaultIndexStyle = IndexStyle::kFirstCharacter;

constexpr bool IsReadingStyle(IndexStyle style) {
  return style != IndexStyle::kFirstCharacter;
}

// The word the command line and the journal use: "char", "row", "kana".
constexpr std::string_view IndexStyleWord(IndexStyle style) {
  switch (style) {
    case IndexStyle::kSyllabaryRow:
      return "row";
    case IndexStyle::kKana:
      return "kana";
    case IndexStyle::kFirstCharacter:
      break;
  }
  return "char";
}

// False for a word that is none of them; style is then left as it was.
constexpr bool IndexStyleFromWord(std::string_view word, IndexStyle& style) {
  for (IndexStyle each : {IndexStyle::kFirstCharacter, IndexStyle::kSyllabaryRow, IndexStyle::kKana}) {
    if (word == IndexStyleWord(each)) {
      style = each;
      return true;
    }
  }
  return false;
}

}  // namespace zentabi
