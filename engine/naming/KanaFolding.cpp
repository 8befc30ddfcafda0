#include "naming/KanaFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>

namespace zentabi {

namespace {

constexpr char32_t kFirstHiragana = U'\u3041';
constexpr char32_t kLastHiragana = U'\u3096';  // ゖ
constexpr char32_t kKatakanaOffset = 0x60;     // ァ (U+30A1) less ぁ

// The small katakana for Ainu, U+31F0 to U+31FF.
constexpr std::array<char32_t, 16> kSmallKatakanaExtension = {U'く', U'し', U'す', U'と', U'ぬ', U'は',
                                                              U'ひ', U'ふ', U'へ', U'ほ', U'む', U'ら',
                                                              U'り', U'る', U'れ', U'ろ'};

struct KanaPair {
  char32_t from;
  char32_t to;
};

// Small hiragana to their large ones.
constexpr KanaPair kSmallHiragana[] = {
    {U'ぁ', U'あ'}, {U'ぃ', U'い'}, {U'ぅ', U'う'}, {U'ぇ', U'え'}, {U'ぉ', U'お'}, {U'っ', U'つ'},
    {U'ゃ', U'や'}, {U'ゅ', U'ゆ'}, {U'ょ', U'よ'}, {U'ゎ', U'わ'}, {U'ゕ', U'か'}, {U'ゖ', U'け'},
};

// Kana outside the main blocks whose base is known: the archaic e and the
// small kana of the supplements. Other historic kana have no place in a row.
constexpr KanaPair kSupplementKana[] = {
    {U'\U0001B000', U'え'}, {U'\U0001B132', U'こ'}, {U'\U0001B150', U'ゐ'}, {U'\U0001B151', U'ゑ'},
    {U'\U0001B152', U'を'}, {U'\U0001B155', U'こ'}, {U'\U0001B164', U'ゐ'}, {U'\U0001B165', U'ゑ'},
    {U'\U0001B166', U'を'}, {U'\U0001B167', U'ん'},
};

// Each row by its first kana; a folded kana belongs to the last row that
// starts at or before it.
struct Row {
  char32_t first;
  std::string_view name;
};
constexpr Row kRows[] = {
    {U'あ', "あ行"}, {U'か', "か行"}, {U'さ', "さ行"}, {U'た', "た行"}, {U'な', "な行"},
    {U'は', "は行"}, {U'ま', "ま行"}, {U'や', "や行"}, {U'ら', "ら行"}, {U'わ', "わ行"},
};

// The voiced and semi-voiced marks come apart under canonical decomposition:
// が is か and U+3099.
char32_t WithoutVoicing(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  static const icu::Normalizer2* const nfd = icu::Normalizer2::getNFDInstance(status);
  if (nfd == nullptr) return c;
  icu::UnicodeString decomposed;
  if (!nfd->getDecomposition(static_cast<UChar32>(c), decomposed) || decomposed.isEmpty()) return c;
  return static_cast<char32_t>(decomposed.char32At(0));
}

char32_t Lookup(const KanaPair* begin, const KanaPair* end, char32_t c) {
  for (const KanaPair* pair = begin; pair != end; ++pair) {
    if (pair->from == c) return pair->to;
  }
  return 0;
}

}  // namespace

char32_t FoldKana(char32_t c) {
  if (c >= U'\u31F0' && c <= U'\u31FF') return kSmallKatakanaExtension[c - U'\u31F0'];
  if (c >= U'\U0001B000') return Lookup(std::begin(kSupplementKana), std::end(kSupplementKana), c);
  c = WithoutVoicing(c);
  if (c >= kFirstHiragana + kKatakanaOffset && c <= kLastHiragana + kKatakanaOffset) c -= kKatakanaOffset;
  if (c < kFirstHiragana || c > kLastHiragana) return 0;
  const char32_t large = Lookup(std::begin(kSmallHiragana), std::end(kSmallHiragana), c);
  return large != 0 ? large : c;
}

std::string_view SyllabaryRowName(char32_t folded) {
  if (folded < U'あ' || folded > U'ん') return {};
  std::string_view name;
  for (const Row& row : kRows) {
    if (row.first > folded) break;
    name = row.name;
  }
  return name;
}

}  // namespace zentabi
