// One line's fields come back as they were built, whatever their bytes; a
// line whose bytes no writer makes is told apart by what is wrong with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "journal/JournalLine.h"

namespace zentabi {
namespace {

using journal::Line;
using journal::LineFault;
using journal::SplitLine;

TEST(JournalLineTest, EveryTextComesBackAsBuilt) {
  // "%" alone was read back as the empty field: a file named "%", or put in
  // the index folder "%", could not be found again by undo.
  const std::vector<std::string> texts = {"%",  "%%", "%25",  "a%",           "",         "a b",  " ",
                                          "\n", "#",  "x #0", "\xE6\x97\xA5", "\x7F\x01", "plain"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string line = Line("kind").Text(text).Text("after").Number(-42).Sealed();
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    std::vector<std::string> fields{"left", "from", "before", "and", "more"};
    ASSERT_EQ(SplitLine(line, fields), LineFault::kNone);
    EXPECT_EQ(fields, (std::vector<std::string>{"kind", text, "after", "-42"}));
  }
}

// text sealed with its checksum as it stands, unescaped.
std::string Sealed(const std::string& text) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", journal::Crc32(text));
  return text + " #" + crc;
}

TEST(JournalLineTest, BytesNoWriterMakesAreTold) {
  struct Case {
    std::string line;
    LineFault fault;
  };
  const Case cases[] = {
      {"kind a", LineFault::kNoChecksum},           {"kind a #0000000", LineFault::kNoChecksum},
      {"kind a #0000000g", LineFault::kNoChecksum}, {"kind a #00000000", LineFault::kWrongChecksum},
      {Sealed("kind  a"), LineFault::kBadByte},     {Sealed("kind a\x01"), LineFault::kBadByte},
      {Sealed("kind \xE6"), LineFault::kBadByte},   {Sealed("kind %00"), LineFault::kBadByte},
      {Sealed("kind %4"), LineFault::kBadByte},     {Sealed("kind %G1"), LineFault::kBadByte},
      {Sealed("kind a%"), LineFault::kBadByte},     {Sealed("kind %%"), LineFault::kBadByte},
      {Sealed("kind %41 %"), LineFault::kNone},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    std::vector<std::string> fields;
    EXPECT_EQ(SplitLine(test.line, fields), test.fault);
  }
}

}  // namespace
}  // namespace zentabi
