#include "journal/JournalLine.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zentabi::journal {

namespace {

// The CRC-32 eight bytes at a time ("slicing by 8"): table k gives a byte's
// remainder k bytes further on. The same value as a byte at a time.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t k = 1; k < 8; ++k)
      tables[k][i] = tables[0][tables[k - 1][i] & 0xFF] ^ (tables[k - 1][i] >> 8);
  }
  return tables;
}

constexpr CrcTables kCrc = MakeCrcTables();

// Bytes a text field holds only as "%XX".
bool Escaped(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '%';
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  for (; left >= 8; left -= 8, at += 8) {
    const uint32_t low = c ^ (at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
    c = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^
        kCrc[3][at[4]] ^ kCrc[2][at[5]] ^ kCrc[1][at[6]] ^ kCrc[0][at[7]];
  }
  for (; left > 0; --left, ++at) c = kCrc[0][(c ^ *at) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

Line& Line::Text(std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  m_text += ' ';
  if (field.empty()) m_text += '%';
  for (unsigned char byte : field) {
    if (Escaped(byte)) {
      const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
      m_text.append(escape, 3);
    } else {
      m_text += static_cast<char>(byte);
    }
  }
  return *this;
}

std::string Line::Sealed() {
  static constexpr char kHex[] = "0123456789abcdef";
  const uint32_t crc = Crc32(m_text);
  char seal[12] = {' ', '#'};
  for (int i = 0; i < 8; ++i) seal[2 + i] = kHex[(crc >> (28 - 4 * i)) & 0xF];
  seal[10] = '\n';
  m_text.append(seal, 11);
  return std::move(m_text);
}

const char* EndWord(JournalEnd end) {
  return end == JournalEnd::kFinished ? "finished" : "aborted";
}

namespace {

// One text field as written (without its spaces) into field; false when it
// is not one a line holds: empty, a byte that should have been escaped, an
// escape that is not two hex digits, or NUL (no name or path holds one: it
// would cut it short where the kernel reads it).
bool Unescape(std::string_view raw, std::string& field) {
  field.clear();
  if (raw.empty()) return false;
  if (raw == "%") return true;  // the empty field
  size_t from = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    if (byte != '%') {
      if (Escaped(byte)) return false;
      continue;
    }
    unsigned value = 0;
    const char* hex = raw.data() + i + 1;
    const char* hexEnd = raw.data() + std::min(i + 3, raw.size());
    auto [end, error] = std::from_chars(hex, hexEnd, value, 16);
    if (error != std::errc() || end != hex + 2 || value == 0) return false;
    field.append(raw.data() + from, i - from);
    field += static_cast<char>(value);
    i += 2;
    from = i + 1;
  }
  field.append(raw.data() + from, raw.size() - from);
  return true;
}

}  // namespace

LineFault SplitLine(std::string_view line, std::vector<std::string>& fields) {
  constexpr size_t kSeal = 10;  // " #" and eight hex digits
  if (line.size() <= kSeal || line.substr(line.size() - kSeal, 2) != " #") return LineFault::kNoChecksum;
  uint32_t crc = 0;
  const char* crcEnd = line.data() + line.size();
  auto [end, error] = std::from_chars(crcEnd - 8, crcEnd, crc, 16);
  if (error != std::errc() || end != crcEnd) return LineFault::kNoChecksum;
  line.remove_suffix(kSeal);
  if (Crc32(line) != crc) return LineFault::kWrongChecksum;

  // The fields' strings are used again from line to line: a million rows
  // are read without a string made per field.
  size_t count = 0;
  for (size_t at = 0;;) {
    const size_t space = line.find(' ', at);
    const std::string_view raw = line.substr(at, space == std::string_view::npos ? space : space - at);
    if (count == fields.size()) fields.emplace_back();
    if (!Unescape(raw, fields[count++])) {
      fields.resize(count - 1);
      return LineFault::kBadByte;
    }
    if (space == std::string_view::npos) break;
    at = space + 1;
  }
  fields.resize(count);
  return LineFault::kNone;
}

}  // namespace zentabi::journal
