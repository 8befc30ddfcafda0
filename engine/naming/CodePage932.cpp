// Code page 932 (Shift-JIS): names are bytes in which 0x81-0x9F and
// 0xE0-0xFC lead a double-byte character and 0xA1-0xDF are single-byte
// katakana. Conversions go through iconv's "CP932", whose handles are kept
// one per thread.
#include <unicode/utf8.h>

#include "naming/CodePage.h"
#include "naming/Cp932Bytes.h"
#include "naming/Cp932UpperCase.h"
#include "naming/IconvConverter.h"

namespace zentabi {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool IsAsciiLetterOrDigit(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
}

char UpperCaseSingleByte(char b) {
  return b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b;
}

IconvConverter& ThreadDecoder() {
  thread_local IconvConverter decoder("UTF-8", "CP932");
  return decoder;
}

IconvConverter& ThreadEncoder() {
  thread_local IconvConverter encoder("CP932", "UTF-8");
  return encoder;
}

class CodePage932 : public CodePage {
 public:
  std::string_view Name() const override { return "932"; }
  std::string IndexFolderName(std::string_view fileName) const override;
  std::string ToUtf8(std::string_view bytes) const override;
  std::string FromUtf8(std::string_view utf8) const override;
};

std::string CodePage932::IndexFolderName(std::string_view fileName) const {
  // A "/" holds no file name; it must never become part of a path.
  if (fileName.empty() || fileName[0] == '/') return {};
  auto first = static_cast<unsigned char>(fileName[0]);
  if (IsAsciiLetterOrDigit(first)) return std::string(1, UpperCaseSingleByte(fileName[0]));

  if (cp932::CharLength(fileName, 0) == 2) {
    auto pair = static_cast<uint16_t>(first << 8 | static_cast<unsigned char>(fileName[1]));
    uint16_t upper = cp932::UpperCaseDoubleByte(pair);
    return {static_cast<char>(upper >> 8), static_cast<char>(upper & 0xFF)};
  }

  // A single-byte first character takes a second only when that is a single
  // byte too: cut before a lead byte, the name would end in half a character.
  std::string prefix(1, UpperCaseSingleByte(fileName[0]));
  if (fileName.size() > 1) {
    auto second = static_cast<unsigned char>(fileName[1]);
    if (!cp932::IsLeadByte(second) && second != '/') prefix += UpperCaseSingleByte(fileName[1]);
  }
  return prefix;
}

std::string CodePage932::ToUtf8(std::string_view bytes) const {
  IconvConverter& decoder = ThreadDecoder();
  std::string utf8;
  utf8.reserve(bytes.size() * 3 / 2);
  size_t pos = 0;
  while (pos < bytes.size()) {
    pos += decoder.Convert(bytes.substr(pos), utf8);
    if (pos < bytes.size()) {
      // A whole unmapped pair is one bad character: its second byte is not
      // to be read as ASCII.
      utf8 += kReplacementCharacter;
      pos += cp932::CharLength(bytes, pos);
    }
  }
  return utf8;
}

std::string CodePage932::FromUtf8(std::string_view utf8) const {
  IconvConverter& encoder = ThreadEncoder();
  std::string bytes;
  bytes.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    pos += encoder.Convert(utf8.substr(pos), bytes);
    if (pos < utf8.size()) {
      bytes += '?';
      // Step over the character the code page lacks, or over the ill-formed
      // bytes as U8_NEXT delimits them.
      auto i = static_cast<int32_t>(pos);
      UChar32 c;
      U8_NEXT(utf8.data(), i, static_cast<int32_t>(utf8.size()), c);
      (void)c;
      pos = static_cast<size_t>(i);
    }
  }
  return bytes;
}

}  // namespace

std::unique_ptr<CodePage> MakeCodePage932() {
  return std::make_unique<CodePage932>();
}

}  // namespace zentabi
