/*
 * Upper-cases a double-byte character by table lookup. The first call builds the table by taking
 * each possible pair through iconv to Unicode, through ICU's simple capital mapping, and back
 * through iconv.
 */
#include "naming/Cp932UpperCase.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "naming/Cp932Bytes.h"
#include "naming/IconvConverter.h"

namespace zentabi::cp932 {

namespace {

// The single code point that utf8 holds, or -1.
UChar32 OnlyCodePoint(const std::string& utf8) {
  int32_t length = static_cast<int32_t>(utf8.size());
  int32_t i = 0;
  UChar32 c = -1;
  if (length > 0) U8_NEXT(utf8.data(), i, length, c);
  return i == length ? c : -1;
}

// Index lead << 8 | trail; 0 where the character has no capital of its own.
std::vector<uint16_t> BuildTable() {
  // 0 can mark "no capital" because a real result has a lead byte of at least 0x81. If iconv lacks
  // the charset, Convert returns 0 for each pair, the table stays all zero and characters map to
  // themselves.
  std::vector<uint16_t> table(0x10000, 0);
  IconvConverter decoder("UTF-8", "CP932");
  IconvConverter encoder("CP932", "UTF-8");
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8;
      if (decoder.Convert(std::string_view(pair, 2), utf8) != 2) continue;
      UChar32 c = OnlyCodePoint(utf8);
      if (c < 0) continue;
      UChar32 upper = u_toupper(c);
      if (upper == c) continue;

      char upperUtf8[U8_MAX_LENGTH];
      int32_t upperLength = 0;
      UBool failed = false;
      U8_APPEND(upperUtf8, upperLength, U8_MAX_LENGTH, upper, failed);
      std::string encoded;
      std::string_view upperText(upperUtf8, static_cast<size_t>(upperLength));
      if (failed || encoder.Convert(upperText, encoded) != upperText.size()) continue;
      if (encoded.size() != 2 || CharLength(encoded, 0) != 2) continue;
      // For example, pair 0x8281 decodes to U+FF41, whose capital U+FF21 encodes as 0x8260, so
      // table[0x8281] holds 0x8260.
      table[lead << 8 | trail] = static_cast<uint16_t>(static_cast<unsigned char>(encoded[0]) << 8 |
                                                       static_cast<unsigned char>(encoded[1]));
    }
  }
  return table;
}

}  // namespace

uint16_t UpperCaseDoubleByte(uint16_t pair) {
  // Built once, on first use, by whichever thread gets here first; read-only after.
  static const std::vector<uint16_t> table = BuildTable();
  // The table has 0x10000 entries, so no 16-bit pair can index past its end.
  uint16_t upper = table[pair];
  return upper != 0 ? upper : pair;
}

}  // namespace zentabi::cp932
