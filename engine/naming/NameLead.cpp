/*
 * Steps through the name one character at a time, a character being a code point with the marks
 * that follow it, and returns the first that Classify does not leave as kNone. Classify judges the
 * character by its compatibility form, so width and composition do not matter, then by general
 * category and script. Offset and length still count bytes of the name as given, so callers can
 * cut the original text with them.
 */
#include "naming/NameLead.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include "naming/KanaFolding.h"
#include "naming/Utf8CodePoints.h"

namespace zentabi {

namespace {

constexpr char32_t kProlongedSoundMark = U'ー';

// What follows a character and belongs to it: combining marks, and the
// half-width and spacing voiced marks that write ｶﾞ and か゛.
bool BelongsToPrevious(UChar32 c) {
  // The four listed marks are not in the M category, so they are named one by one. Without U+FF9E,
  // ｶﾞ would be cut after ｶ and never compose to ガ.
  return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || c == 0xFF9E || c == 0xFF9F || c == 0x309B || c == 0x309C;
}

const icu::Normalizer2* Nfkc() {
  UErrorCode status = U_ZERO_ERROR;
  // Set on the first call only. Later calls leave status at success and return the stored pointer,
  // so callers must test for null either way.
  static const icu::Normalizer2* const nfkc = icu::Normalizer2::getNFKCInstance(status);
  return U_SUCCESS(status) ? nfkc : nullptr;
}

const icu::Normalizer2* Nfd() {
  UErrorCode status = U_ZERO_ERROR;
  static const icu::Normalizer2* const nfd = icu::Normalizer2::getNFDInstance(status);
  return U_SUCCESS(status) ? nfd : nullptr;
}

// The first code point of the character's compatibility form: full-width
// Ａ is A, ｶﾞ is ガ, e with a combining acute é.
UChar32 Compatible(std::string_view character) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(character);
  const icu::Normalizer2* nfkc = Nfkc();
  if (nfkc == nullptr) return text.char32At(0);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString composed = nfkc->normalize(text, status);
  if (U_FAILURE(status) || composed.isEmpty()) return text.char32At(0);
  // Only the first code point counts, so one symbol can become a letter or digit here: ① gives 1,
  // ㍿ gives 株.
  return composed.char32At(0);
}

char32_t UpperAscii(UChar32 c) {
  if (c >= 'a' && c <= 'z') return static_cast<char32_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char32_t>(c);
  return 0;
}

// Latin letters that no decomposition takes to an ASCII one, by the letter
// a reader files them under.
char32_t LatinWithoutDecomposition(UChar32 lower) {
  // Expects lower case, which FoldLatin supplies: Æ arrives as æ and gives 'A'. 0 means no ASCII
  // letter.
  switch (lower) {
    case U'æ':
      return 'A';
    case U'œ':
    case U'ø':
      return 'O';
    case U'ß':
      return 'S';
    case U'ł':
      return 'L';
    case U'đ':
    case U'ð':
      return 'D';
    case U'þ':
    case U'ŧ':
      return 'T';
    case U'ı':
      return 'I';
    case U'ħ':
      return 'H';
    case U'ĸ':
      return 'K';
    case U'ŋ':
      return 'N';
    case U'ƒ':
      return 'F';
    case U'ȷ':
      return 'J';
    default:
      return 0;
  }
}

char32_t FoldLatin(UChar32 c) {
  if (char32_t ascii = UpperAscii(c)) return ascii;
  if (const icu::Normalizer2* nfd = Nfd()) {
    icu::UnicodeString decomposed;
    // é decomposes to e and U+0301, whose first code point gives 'E'. ø has no decomposition and
    // goes on to the table below.
    if (nfd->getDecomposition(c, decomposed) && !decomposed.isEmpty()) {
      if (char32_t ascii = UpperAscii(decomposed.char32At(0))) return ascii;
    }
  }
  return LatinWithoutDecomposition(u_tolower(c));
}

// Classifies one character; kNone passes it over.
NameLead Classify(std::string_view character) {
  NameLead lead;
  // character must not be empty; FindNameLead passes at least one decoded code point. An ASCII
  // first byte needs no normalising, as e with a combining acute folds to 'E' all the same.
  const auto first = static_cast<unsigned char>(character[0]);
  const UChar32 c = first < 0x80 ? first : Compatible(character);
  const int8_t type = u_charType(c);
  if (type == U_DECIMAL_DIGIT_NUMBER) {
    // NFKC has already narrowed ３ to 3; this also gives digits of other scripts their value, so ٣
    // becomes '3'.
    const int32_t value = u_charDigitValue(c);
    if (value >= 0 && value <= 9) {
      lead.kind = LeadKind::kDigit;
      lead.folded = static_cast<char32_t>('0' + value);
    }
    return lead;
  }
  // Letter numbers count as letters, which lets 〇 through to be classed as an ideograph.
  const bool letter = (U_MASK(type) & (U_GC_L_MASK | U_GC_NL_MASK)) != 0;
  if (!letter) return lead;
  if (c == kProlongedSoundMark) {
    lead.kind = LeadKind::kOther;
    return lead;
  }
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(c, &status);
  if (U_FAILURE(status)) script = USCRIPT_INVALID_CODE;
  // 〆 and its like are shared by several scripts; kanji among them.
  if ((script == USCRIPT_COMMON || script == USCRIPT_INHERITED) && uscript_hasScript(c, USCRIPT_HAN)) {
    script = USCRIPT_HAN;
  }
  switch (script) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
      lead.folded = FoldKana(static_cast<char32_t>(c));
      lead.kind = lead.folded != 0 ? LeadKind::kKana : LeadKind::kOther;
      break;
    case USCRIPT_HAN:
      lead.kind = LeadKind::kIdeograph;
      break;
    case USCRIPT_LATIN:
      lead.folded = FoldLatin(c);
      lead.kind = lead.folded != 0 ? LeadKind::kLatin : LeadKind::kOther;
      break;
    default:
      lead.kind = LeadKind::kOther;
      break;
  }
  return lead;
}

}  // namespace

NameLead FindNameLead(std::string_view utf8Name) {
  size_t pos = 0;
  while (pos < utf8Name.size()) {
    const size_t start = pos;
    if (NextCodePoint(utf8Name, pos) < 0) continue;
    while (pos < utf8Name.size()) {
      // next runs ahead on trial; pos moves only once the code point proves to be a mark, so the
      // following character is left for the next round.
      size_t next = pos;
      const UChar32 c = NextCodePoint(utf8Name, next);
      if (c < 0 || !BelongsToPrevious(c)) break;
      pos = next;
    }
    NameLead lead = Classify(utf8Name.substr(start, pos - start));
    if (lead.kind != LeadKind::kNone) {
      // For 【ｶﾞ】 the bracket's three bytes are passed over, then ｶ and ﾞ take three each: offset
      // 3, length 6, folded か.
      lead.offset = start;
      lead.length = pos - start;
      return lead;
    }
  }
  return {};
}

}  // namespace zentabi
