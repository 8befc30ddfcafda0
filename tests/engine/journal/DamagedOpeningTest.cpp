// A journal refused as damaged says which of its opening lines is, and what
// was wrong with it: the first line (the format and its version) or the
// header. A line past them is only left out, and the first one left out is
// named the same way.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "TempDir.h"
#include "journal/JournalLine.h"
#include "journal/JournalLines.h"
#include "journal/JournalStore.h"
#include "journal/RunJournal.h"
#include "plan/MoveMethod.h"

namespace zentabi {
namespace {

using journal::Line;
using testing::TempDir;

std::string First(int version) {
  return Line(journal::kMagic).Number(version).Sealed();
}

// A version 5 header, its fields as given.
Line Header(int32_t method = kMoveDirectly, int32_t rows = 1) {
  Line line("header");
  line.Text("/chosen").Text("UTF-8").Number(method).Number(1797344300).Number(5).Number(rows).Number(1);
  return line;
}

// text sealed with its checksum as it stands, unescaped.
std::string Sealed(const std::string& text) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", journal::Crc32(text));
  return text + " #" + crc + "\n";
}

std::string WithCrcFlipped(std::string line) {
  char& digit = line[line.size() - 2];
  digit = digit == '0' ? '1' : '0';
  return line;
}

TEST(DamagedOpeningTest, SaysTheLineAndWhatWasWrong) {
  struct Case {
    const char* what;
    std::string bytes;
    int line;
    std::string reason;
  };
  const std::string header = Header().Number(2).Sealed();
  const Case cases[] = {
      {"first line's checksum", WithCrcFlipped(First(5)) + header, 1,
       "its checksum does not match its bytes"},
      {"first line unsealed", "zentabi-journal 5\n" + header, 1, "no checksum at its end"},
      {"version 0", First(0) + header, 1, "no version from 1 on after the format's name"},
      {"a field more", Line(journal::kMagic).Number(5).Text("x").Sealed() + header, 1,
       "no version from 1 on after the format's name"},
      {"header's checksum", First(5) + WithCrcFlipped(header), 2, "its checksum does not match its bytes"},
      {"not a header", First(5) + Line("plan").Text("a").Sealed(), 2, "not a header"},
      {"inode missing", First(5) + Header().Sealed(), 2, "a field missing or not a number"},
      {"a field more", First(5) + Header().Number(2).Number(3).Sealed(), 2,
       "more fields than its version has"},
      {"rows below zero", First(5) + Header(kMoveDirectly, -1).Number(2).Sealed(), 2,
       "a row count below zero"},
      {"no such method", First(5) + Header(7).Number(2).Sealed(), 2, "a move method no run has"},
      {"unknown style", First(6) + Header().Number(2).Text("brush").Sealed(), 2,
       "an index style this version does not know"},
      {"stray byte", First(5) + Sealed("header /cho\x01sen UTF-8 1 1797344300 5 1 1 2"), 2,
       "an empty field, a stray byte or an escape that is no byte"},
      {"empty field", First(5) + Sealed("header  /chosen UTF-8 1 1797344300 5 1 1 2"), 2,
       "an empty field, a stray byte or an escape that is no byte"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TempDir dir;
    dir.WriteFile("run.journal", test.bytes, 0600);
    const std::string path = dir / "run.journal";
    JournalContents contents;
    JournalDamage damage;
    Status error;
    EXPECT_EQ(ReadJournal(FileServices(), path, contents, error, &damage), JournalProblem::kDamaged);
    EXPECT_EQ(damage.line, test.line);
    EXPECT_EQ(damage.reason, test.reason);
    JournalDamage checked;
    EXPECT_EQ(CheckJournal(FileServices(), path, error, nullptr, &checked), JournalProblem::kDamaged);
    EXPECT_EQ(checked.line, test.line);
    EXPECT_EQ(checked.reason, test.reason);
  }
}

// A journal that reads, or is refused for another cause, names no line.
TEST(DamagedOpeningTest, OtherJournalsNameNoLine) {
  JournalHeader header;
  header.folder = "/chosen";
  const std::string whole = journal::OpeningLines(header);
  for (const std::string& bytes : {whole, whole + "plan a %FF #00000000\n", std::string("not a journal\n"),
                                   First(99) + whole.substr(whole.find('\n') + 1)}) {
    TempDir dir;
    dir.WriteFile("run.journal", bytes, 0600);
    JournalContents contents;
    JournalDamage damage{7, "left from before"};
    Status error;
    EXPECT_NE(ReadJournal(FileServices(), dir / "run.journal", contents, error, &damage),
              JournalProblem::kDamaged);
    EXPECT_EQ(damage.line, 0);
    EXPECT_EQ(damage.reason, "");
  }
}

// The undo the window or the command line looks for keeps it too.
TEST(DamagedOpeningTest, TheCandidateForUndoKeepsIt) {
  TempDir dir;
  dir.MakeFolder("runs");
  ::chmod((dir / "runs").c_str(), 0700);
  dir.WriteFile("runs/run-00000000000000000001.journal", First(5) + Header(7).Number(2).Sealed(), 0600);
  const UndoCandidate candidate = JournalStore(FileServices(), dir / "runs").FindUndoable();
  EXPECT_EQ(candidate.problem, JournalProblem::kDamaged);
  EXPECT_EQ(candidate.damage.line, 2);
  EXPECT_EQ(candidate.damage.reason, "a move method no run has");
}

// Past the opening lines nothing refuses the journal: the first line left
// out is named, its number counted from the first line, with what was wrong.
TEST(DamagedOpeningTest, TheFirstLineLeftOutPastTheOpeningIsNamed) {
  struct Case {
    const char* what;
    std::string entries;
    int64_t line;
    std::string reason;
  };
  const std::string reached = Line("reached").Number(0).Sealed();
  const Case cases[] = {
      {"none", reached, 0, ""},
      {"a checksum", reached + WithCrcFlipped(reached) + reached, 4, "its checksum does not match its bytes"},
      {"no such kind", Line("frobnicate").Number(1).Sealed(), 3, "a line of no kind a journal holds"},
      {"a field not a number", reached + Line("reached").Text("x").Sealed(), 4,
       "its fields do not read as its kind's"},
      {"a row not planned", Line("failed").Number(5).Number(2).Sealed(), 3, "a row the plan does not hold"},
      {"the first of two", Line("undone").Number(9).Sealed() + Line("frobnicate").Sealed(), 3,
       "a record the journal does not hold"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TempDir dir;
    dir.WriteFile("run.journal", First(5) + Header().Number(2).Sealed() + test.entries, 0600);
    JournalContents contents;
    Status error;
    ASSERT_EQ(ReadJournal(FileServices(), dir / "run.journal", contents, error), JournalProblem::kNone);
    EXPECT_EQ(contents.firstLeftOut.line, test.line);
    EXPECT_EQ(contents.firstLeftOut.reason, test.reason);
  }
}

}  // namespace
}  // namespace zentabi
