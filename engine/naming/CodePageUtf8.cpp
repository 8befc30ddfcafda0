// UTF-8, the usual encoding of Linux names. The two-byte prefix of code page
// 932 carries over as two display columns: a wide character alone, else up to
// two narrow ones. Widths, case and normalisation come from ICU.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "naming/CodePage.h"
#include "naming/Utf8CodePoints.h"

namespace zentabi {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// One character of a name: a code point with the combining marks that follow
// it, or a single byte that is not valid UTF-8.
struct Character {
  std::string_view bytes;
  bool valid = false;
};

bool IsAsciiLetterOrDigit(char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
}

class CodePageUtf8 : public CodePage {
 public:
  CodePageUtf8();

  std::string_view Name() const override { return "UTF-8"; }
  std::string IndexFolderName(std::string_view fileName) const override;
  std::string ToUtf8(std::string_view bytes) const override;
  std::string FromUtf8(std::string_view utf8) const override { return std::string(utf8); }

 private:
  Character CharacterAt(std::string_view text, size_t pos) const;
  bool IsWide(const Character& character) const;
  void AppendUpperCased(const Character& character, std::string& out) const;
  icu::UnicodeString Nfc(const icu::UnicodeString& text) const;

  const icu::Normalizer2* m_nfc = nullptr;  // ICU's own, lives as long as the process
};

CodePageUtf8::CodePageUtf8() {
  UErrorCode status = U_ZERO_ERROR;
  m_nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) m_nfc = nullptr;
}

Character CodePageUtf8::CharacterAt(std::string_view text, size_t pos) const {
  size_t end = pos;
  if (NextCodePoint(text, end) < 0) return {text.substr(pos, 1), false};
  // Marks, and whatever else composition would join to what precedes it
  // (Hangul vowel and final jamo), belong to the character: a name stored
  // decomposed is cut where its composed form would be.
  while (end < text.size()) {
    size_t next = end;
    UChar32 c = NextCodePoint(text, next);
    if (c < 0) break;
    bool joins = (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || (m_nfc && !m_nfc->hasBoundaryBefore(c));
    if (!joins) break;
    end = next;
  }
  return {text.substr(pos, end - pos), true};
}

icu::UnicodeString CodePageUtf8::Nfc(const icu::UnicodeString& text) const {
  if (!m_nfc) return text;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString normalised = m_nfc->normalize(text, status);
  return U_SUCCESS(status) ? normalised : text;
}

bool CodePageUtf8::IsWide(const Character& character) const {
  if (!character.valid) return false;
  // Judged on the composed form, so that e with a combining acute is as wide
  // as é.
  icu::UnicodeString composed = Nfc(icu::UnicodeString::fromUTF8(character.bytes));
  auto width =
      static_cast<UEastAsianWidth>(u_getIntPropertyValue(composed.char32At(0), UCHAR_EAST_ASIAN_WIDTH));
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH || width == U_EA_AMBIGUOUS;
}

void CodePageUtf8::AppendUpperCased(const Character& character, std::string& out) const {
  if (!character.valid) {
    out += character.bytes;  // bytes that do not decode stay exactly as they are
    return;
  }
  icu::UnicodeString composed = Nfc(icu::UnicodeString::fromUTF8(character.bytes));
  icu::UnicodeString upper;
  for (int32_t i = 0; i < composed.length(); i = composed.moveIndex32(i, 1)) {
    upper.append(u_toupper(composed.char32At(i)));
  }
  // A capital may decompose differently from its small letter; keep the
  // result composed.
  Nfc(upper).toUTF8String(out);
}

std::string CodePageUtf8::IndexFolderName(std::string_view fileName) const {
  // A "/" holds no file name; it must never become part of a path.
  if (fileName.empty() || fileName[0] == '/') return {};
  Character first = CharacterAt(fileName, 0);
  std::string prefix;
  AppendUpperCased(first, prefix);
  bool asciiLetterOrDigit = first.bytes.size() == 1 && IsAsciiLetterOrDigit(first.bytes[0]);
  size_t secondPos = first.bytes.size();
  if (asciiLetterOrDigit || IsWide(first) || secondPos == fileName.size() || fileName[secondPos] == '/') {
    return prefix;
  }
  Character second = CharacterAt(fileName, secondPos);
  if (!IsWide(second)) AppendUpperCased(second, prefix);
  return prefix;
}

std::string CodePageUtf8::ToUtf8(std::string_view bytes) const {
  std::string utf8;
  utf8.reserve(bytes.size());
  const auto length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < length) {
    int32_t start = i;
    UChar32 c;
    // An ill-formed sequence is stepped over as far as it could still have
    // been a character, and replaced once.
    U8_NEXT(bytes.data(), i, length, c);
    if (c < 0) {
      utf8 += kReplacementCharacter;
    } else {
      utf8.append(bytes.data() + start, static_cast<size_t>(i - start));
    }
  }
  return utf8;
}

}  // namespace

std::unique_ptr<CodePage> MakeCodePageUtf8() {
  return std::make_unique<CodePageUtf8>();
}

}  // namespace zentabi
