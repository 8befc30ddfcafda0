#include "naming/NameReading.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "naming/KanaFolding.h"

namespace zentabi {

namespace {

// The name as UTF-8: a view of it where the code page is UTF-8 already.
struct Utf8Name {
  std::string converted;
  std::string_view text;
};

bool IsUtf8(const CodePage& codePage) {
  return codePage.Name() == "UTF-8";
}

void ToUtf8Name(std::string_view fileName, const CodePage& codePage, Utf8Name& name) {
  if (IsUtf8(codePage)) {
    name.text = fileName;
  } else {
    name.converted = codePage.ToUtf8(fileName);
    name.text = name.converted;
  }
}

std::string FromUtf8(std::string_view utf8, const CodePage& codePage) {
  return IsUtf8(codePage) ? std::string(utf8) : codePage.FromUtf8(utf8);
}

void AppendUtf8(char32_t c, std::string& out) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
  if (!error) out.append(bytes, static_cast<size_t>(length));
}

// The folder of a folded kana in the style.
std::string KanaFolder(char32_t folded, IndexStyle style) {
  if (style == IndexStyle::kSyllabaryRow) return std::string(SyllabaryRowName(folded));
  std::string folder;
  AppendUtf8(folded, folder);
  return folder;
}

// The name without its extension (a leading "." starts no extension).
std::string_view Stem(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// What the dictionary reads: the stem from its leading character on, in its
// compatibility form (full-width letters and ㍿ read as the words they write).
std::string DictionaryText(std::string_view stem, const NameLead& lead) {
  const std::string_view text = stem.substr(lead.offset);
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  std::string out;
  if (U_SUCCESS(status)) {
    const icu::UnicodeString normalised = nfkc->normalize(unicode, status);
    if (U_SUCCESS(status)) {
      normalised.toUTF8String(out);
      return out;
    }
  }
  return std::string(text);
}

char32_t FirstCodePoint(std::string_view utf8) {
  int32_t i = 0;
  UChar32 c = -1;
  if (!utf8.empty()) U8_NEXT(utf8.data(), i, static_cast<int32_t>(utf8.size()), c);
  return c < 0 ? 0 : static_cast<char32_t>(c);
}

}  // namespace

ReadIndex ReadingIndexName(std::string_view fileName, IndexStyle style, const CodePage& codePage,
                           const ReadingDictionary* dictionary) {
  if (!IsReadingStyle(style)) return {codePage.IndexFolderName(fileName), {}};
  Utf8Name name;
  ToUtf8Name(fileName, codePage, name);
  // The extension is no part of what the name reads as: "😀.txt" has no
  // leading character, as much as "【】.txt".
  const std::string_view stem = Stem(name.text);
  const NameLead lead = FindNameLead(stem);
  const std::string_view asWritten = stem.substr(lead.offset, lead.length);

  std::string folder;
  std::string reading;
  switch (lead.kind) {
    case LeadKind::kLatin:
    case LeadKind::kDigit:
      folder.assign(1, static_cast<char>(lead.folded));
      reading = asWritten;
      break;
    case LeadKind::kKana:
      folder = KanaFolder(lead.folded, style);
      reading = asWritten;
      break;
    case LeadKind::kIdeograph:
      if (dictionary != nullptr) reading = dictionary->FirstReading(DictionaryText(stem, lead));
      if (const char32_t folded = FoldKana(FirstCodePoint(reading))) folder = KanaFolder(folded, style);
      break;
    case LeadKind::kOther:
      reading = asWritten;
      break;
    case LeadKind::kNone:
      break;
  }
  if (folder.empty()) folder = kOtherIndexFolder;
  return {FromUtf8(folder, codePage), reading.empty() ? std::string() : FromUtf8(reading, codePage)};
}

bool NeedsDictionary(std::string_view fileName, const CodePage& codePage) {
  Utf8Name name;
  ToUtf8Name(fileName, codePage, name);
  return FindNameLead(Stem(name.text)).kind == LeadKind::kIdeograph;
}

}  // namespace zentabi
