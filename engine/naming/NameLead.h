// The character a reading index goes by: a name's first letter, digit, kana
// or ideograph, past the spaces, brackets, punctuation and symbols (emoji
// among them) before it, and what kind it is. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentabi {

enum class LeadKind : uint8_t {
  kNone,       // the name holds no letter, digit, kana nor ideograph
  kLatin,      // folded: its capital ASCII letter ("Ａ", "é", "ß" give 'A', 'E', 'S')
  kDigit,      // folded: its ASCII digit, whatever its width
  kKana,       // folded: the hiragana FoldKana gives
  kIdeograph,  // a kanji (々 and 〆 too): only a dictionary can say its reading
  kOther,      // a letter of another script, a Latin one with no ASCII letter, ー, ゝ
};

struct NameLead {
  LeadKind kind = LeadKind::kNone;
  char32_t folded = 0;
  // Where the character stands in the name, with the marks that belong to it
  // (a combining accent, a half-width ﾞ): bytes of the UTF-8 name.
  size_t offset = 0;
  size_t length = 0;
};

// utf8Name need not be valid UTF-8: bytes that do not decode are passed over.
NameLead FindNameLead(std::string_view utf8Name);

}  // namespace zentabi
