#include "journal/JournalLine.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zentabi::journal {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Bytes a text field holds only as "%XX".
bool Escaped(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '%';
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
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

LineFault SplitLine(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  constexpr size_t kSeal = 10;  // " #" and eight hex digits
  if (line.size() <= kSeal || line.substr(line.size() - kSeal, 2) != " #") return LineFault::kNoChecksum;
  uint32_t crc = 0;
  const char* crcEnd = line.data() + line.size();
  auto [end, error] = std::from_chars(crcEnd - 8, crcEnd, crc, 16);
  if (error != std::errc() || end != crcEnd) return LineFault::kNoChecksum;
  line.remove_suffix(kSeal);
  if (Crc32(line) != crc) return LineFault::kWrongChecksum;

  std::string field;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ') {
      if (field.empty()) return LineFault::kBadByte;
      fields.push_back(field == "%" ? std::string() : std::move(field));
      field.clear();
      continue;
    }
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte != '%') {
      if (Escaped(byte)) return LineFault::kBadByte;
      field += line[i];
      continue;
    }
    if (i + 1 == line.size() || line[i + 1] == ' ') {
      field.assign(1, '%');  // the empty field, when it stands alone
      continue;
    }
    unsigned value = 0;
    auto [hexEnd, hexError] =
        std::from_chars(line.data() + i + 1, line.data() + std::min(i + 3, line.size()), value, 16);
    // No name or path holds a NUL: one would cut it short where the kernel reads it.
    if (hexError != std::errc() || hexEnd != line.data() + i + 3 || value == 0) return LineFault::kBadByte;
    field += static_cast<char>(value);
    i += 2;
  }
  return LineFault::kNone;
}

}  // namespace zentabi::journal
