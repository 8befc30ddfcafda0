// One line of a run journal (FORMAT.md): building it field by field with
// its checksum, and splitting one back into its fields. Any thread.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileServices.h"
#include "journal/RunJournal.h"
#include "keep/KeptFile.h"

namespace zentabi::journal {

// The first field of a journal's first line.
constexpr std::string_view kMagic = "zentabi-journal";

// The shortest line a row can take ("plan a b 0 0 0 0 0 #01234567" and its
// LF): a journal of size bytes holds no more rows than size over this, and a
// count it gives beyond that is not believed.
constexpr uint64_t kShortestRowLine = 29;

// The CRC-32 a line's checksum is.
uint32_t Crc32(std::string_view bytes);

// Builds one line, field by field, and seals it with its checksum.
class Line {
 public:
  // Room for a record with short names: a line is built once per moved file.
  explicit Line(std::string_view kind) {
    m_text.reserve(192);
    m_text += kind;
  }

  // Escaped as FORMAT.md says.
  Line& Text(std::string_view field);
  template <typename Integer>
  Line& Number(Integer value) {
    char digits[24];
    digits[0] = ' ';
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, value).ptr;
    m_text.append(digits, static_cast<size_t>(end - digits));
    return *this;
  }
  Line& Identity(const FileIdentity& identity) {
    return Number(identity.device)
        .Number(identity.inode)
        .Number(identity.size)
        .Number(identity.modified.tv_sec)
        .Number(identity.modified.tv_nsec);
  }
  // The line with its checksum and LF.
  std::string Sealed();

 private:
  std::string m_text;
};

const char* EndWord(JournalEnd end);

// Why a line's bytes do not split into fields.
enum class LineFault : uint8_t {
  kNone,
  kNoChecksum,     // no " #" and eight hex digits at its end
  kWrongChecksum,  // the checksum does not match the line's bytes
  kBadByte,        // an empty field, a stray byte, or an escape that is no byte (or a NUL)
};

// The fields of a line whose checksum holds, unescaped; the fault of any that
// does not (its checksum, an escape, a stray byte).
LineFault SplitLine(std::string_view line, std::vector<std::string>& fields);

// Reads the fields of one entry in order; any that is missing or malformed
// makes the whole entry so.
class Fields {
 public:
  Fields(const std::vector<std::string>& fields, size_t first) : m_fields(fields), m_next(first) {}

  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_next == m_fields.size(); }

  std::string Text() { return std::string(View()); }
  // The same, not copied: valid while the fields are.
  std::string_view TextView() { return View(); }
  template <typename Integer>
  Integer Number() {
    const std::string_view field = View();
    Integer value{};
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) m_ok = false;
    return value;
  }
  bool Flag() {
    const std::string_view field = View();
    if (field != "0" && field != "1") m_ok = false;
    return field == "1";
  }
  FileIdentity Identity() {
    FileIdentity identity;
    identity.device = Number<dev_t>();
    identity.inode = Number<ino_t>();
    identity.size = Number<off_t>();
    identity.modified.tv_sec = Number<time_t>();
    identity.modified.tv_nsec = Number<long>();
    // What no stat gives is no file's.
    if (identity.size < 0 || identity.modified.tv_nsec < 0 || identity.modified.tv_nsec >= 1000000000)
      m_ok = false;
    return identity;
  }
  KeptFile Kept() {
    KeptFile kept;
    kept.folder = Text();
    kept.name = Text();
    kept.infoPath = Text();
    kept.identity = Identity();
    kept.moved = Flag();
    return kept;
  }
  JournalEnd End() {
    const std::string_view field = View();
    if (field == "finished") return JournalEnd::kFinished;
    if (field != "aborted") m_ok = false;
    return JournalEnd::kAborted;
  }

 private:
  // The next field, not copied; empty (and the entry malformed) past the last.
  std::string_view View() {
    if (m_next >= m_fields.size()) {
      m_ok = false;
      return {};
    }
    return m_fields[m_next++];
  }

  const std::vector<std::string>& m_fields;
  size_t m_next;
  bool m_ok = true;
};

}  // namespace zentabi::journal
