// How a reading index folds a kana, as a Japanese dictionary orders them:
// katakana as hiragana, voiced and semi-voiced as their base, small as large
// (JIS X 4061's reading order). Pure; any thread.
#pragma once

#include <string_view>

namespace zentabi {

// The hiragana a kana code point is indexed under ("が", "ガ", "ｶ" give
// "か"; "ヴ" "う"), as a code point; 0 for anything that is no kana with
// one (ー, ゝ, letters of other scripts). Expects the character composed
// (NFKC): a half-width ｶ with its ﾞ is one ガ by then.
char32_t FoldKana(char32_t c);

// The 五十音 row of a folded kana, in UTF-8: "あ行" ... "わ行" (を, ん, ゐ and
// ゑ in わ行). Empty for what FoldKana never gives.
std::string_view SyllabaryRowName(char32_t folded);

}  // namespace zentabi
