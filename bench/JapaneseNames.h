// Folders of realistic Japanese file names for the reading index styles'
// figures: place, person, company and common nouns in kanji, kana words in
// both scripts and half-width, Latin and full-width Latin, dates and digits,
// bracketed names, with the suffixes and extensions real folders carry. A few
// hundred real words of each kind, so that the dictionary does the work a
// user's folder would give it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentabi::bench {

// count distinct names in UTF-8, the same for the same count and seed.
std::vector<std::string> JapaneseNames(int count, uint32_t seed = 33);

// Whether a UTF-8 name begins with a CJK ideograph (or 々).
bool BeginsWithKanji(std::string_view name);

}  // namespace zentabi::bench
