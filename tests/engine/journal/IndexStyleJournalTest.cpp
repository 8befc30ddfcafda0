// The index style in the journal: a run in the first character's style
// writes the header as it always has (version 5), one in a reading style
// says its style in a version 6 header, and undo takes back a run of any
// style whatever style is chosen when it undoes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FolderTree.h"
#include "FsTestSupport.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "journal/JournalLines.h"
#include "journal/RunJournal.h"
#include "plan/FolderScan.h"
#include "undo/UndoFixture.h"

namespace zentabi {
namespace {

using testing::FileBytes;
using testing::FolderTree;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::ReadFolderTree;
using testing::TempDir;
using testing::UndoFixture;
using testing::WriteBytes;

// All fields are fixed, so the header's bytes and checksum can be written out in the tests. The
// method appears there as 0 and the start as two fields, "1700000000 5".
JournalHeader HeaderIn(IndexStyle style) {
  JournalHeader header;
  header.folder = "/chosen";
  header.codePage = "UTF-8";
  header.method = kMoveDirectly;
  header.started = {1700000000, 5};
  header.rowCount = 3;
  header.folderDevice = 2049;
  header.folderInode = 77;
  header.indexStyle = style;
  return header;
}

// The folder goes away on return, so out is all that remains of the journal. The Status is
// dropped, as callers compare only the problem.
JournalProblem ReadBytes(const std::string& bytes, JournalContents& out) {
  TempDir dir;
  const std::string path = dir / "run.journal";
  dir.WriteFile("run.journal", bytes, 0600);
  Status error;
  return ReadJournal(FileServices(), path, out, error);
}

TEST(IndexStyleJournalTest, TheHeaderSaysTheStyleOnlyWhenItIsAReadingOne) {
  struct Case {
    IndexStyle style;
    const char* opening;
  };
  // The first character's lines are those every earlier program wrote and reads.
  const Case cases[] = {
      {IndexStyle::kFirstCharacter,
       "zentabi-journal 5 #198961bb\nheader /chosen UTF-8 0 1700000000 5 3 2049 77 #fd1546f8\n"},
      {IndexStyle::kSyllabaryRow,
       "zentabi-journal 6 #80803001\nheader /chosen UTF-8 0 1700000000 5 3 2049 77 row #397bf864\n"},
      {IndexStyle::kKana,
       "zentabi-journal 6 #80803001\nheader /chosen UTF-8 0 1700000000 5 3 2049 77 kana #1edefcfd\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(IndexStyleWord(test.style)));
    // Compared with literal bytes and then read back from the same bytes, so a change made alike
    // in writer and reader still shows up here.
    EXPECT_EQ(journal::OpeningLines(HeaderIn(test.style)), test.opening);
    JournalContents contents;
    ASSERT_EQ(ReadBytes(test.opening, contents), JournalProblem::kNone);
    EXPECT_EQ(contents.header.version, JournalVersionFor(test.style));
    EXPECT_EQ(contents.header.indexStyle, test.style);
    EXPECT_EQ(contents.header.folderInode, 77u);
  }
}

TEST(IndexStyleJournalTest, AVersion6HeaderWithoutAStyleItKnowsIsDamaged) {
  struct Case {
    const char* label;
    const char* header;
    JournalProblem expected;
  };
  // The first case is byte for byte the header that version 5 accepts, checksum included, so only
  // the version on the line before makes it damaged. "Row" against "row" shows that the style
  // word's case counts.
  const Case cases[] = {
      {"NoStyle", "header /chosen UTF-8 0 1700000000 5 3 2049 77 #fd1546f8\n", JournalProblem::kDamaged},
      {"UnknownWord", "header /chosen UTF-8 0 1700000000 5 3 2049 77 Row #0136be84\n",
       JournalProblem::kDamaged},
      {"OneFieldTooMany", "header /chosen UTF-8 0 1700000000 5 3 2049 77 row row #665a35e2\n",
       JournalProblem::kDamaged},
      // Never written, for that style writes version 5; still a style it knows.
      {"FirstCharacterSaid", "header /chosen UTF-8 0 1700000000 5 3 2049 77 char #d79db28c\n",
       JournalProblem::kNone},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    JournalContents contents;
    EXPECT_EQ(ReadBytes(std::string("zentabi-journal 6 #80803001\n") + test.header, contents), test.expected);
  }
  // Version 5 never had the field.
  JournalContents contents;
  // The same header line reads well after a version 6 opening. Here its last word is one field too
  // many.
  EXPECT_EQ(ReadBytes("zentabi-journal 5 #198961bb\n"
                      "header /chosen UTF-8 0 1700000000 5 3 2049 77 row #397bf864\n",
                      contents),
            JournalProblem::kDamaged);
}

// Japanese and full-width names, and the rows the row style puts them in.
struct NameAndRow {
  const char* name;
  const char* row;
};
// Each name reaches its row another way: が counts with か, 東京 and 重要 go by their readings,
// half-width ｱ and full-width Ａ count as their ordinary forms, and the opening bracket 【 is passed
// over. Six names fall into five rows, か行 taking two.
const NameAndRow kNamed[] = {
    {"がっこう.txt", "か行"}, {"かいぎ.txt", "か行"},       {"東京.txt", "た行"},
    {"ｱｲｳ.txt", "あ行"},      {"【重要】会議.txt", "さ行"}, {"Ａｐｐｌｅ.txt", "A"},
};

// Lists "in" in the row style, as the window would with it chosen.
void ListInRowStyle(const UndoFixture& fixture, MemoryPlanList& list) {
  // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on to
  // its own checks.
  ASSERT_EQ(ScanFolder(fixture.In() + "/", list, FileServices(), fixture.Utf8(), fixture.LogPath(),
                       IndexLookup::kChooseByCost, nullptr, nullptr, IndexStyle::kSyllabaryRow),
            static_cast<int32_t>(std::size(kNamed)));
  // Looked up by name, since the listing has its own order. A name not in kNamed would pass
  // unchecked here, so the count above matters.
  for (const auto& row : list.rows) {
    for (const NameAndRow& named : kNamed) {
      if (row[0] == named.name) {
        EXPECT_EQ(row[1], named.row) << row[0];
      }
    }
  }
}

TEST(IndexStyleJournalTest, ARunInAReadingStyleIsUndoneWhateverStyleIsChosenNow) {
  struct Case {
    const char* label;
    Options run;
    IndexStyle undoIn;
  };
  // The run is always in rows, once by copying, and only the style given to undo varies. That
  // style must have no effect, because the folders to empty are those the journal recorded.
  const Case cases[] = {
      {"MoveInRowsUndoneInRows",
       {kMoveDirectly, false, false, IndexStyle::kSyllabaryRow},
       IndexStyle::kSyllabaryRow},
      {"CopyInRowsUndoneInChar",
       {kCopyThenDelete, false, false, IndexStyle::kSyllabaryRow},
       IndexStyle::kFirstCharacter},
      {"MoveInRowsUndoneInKana", {kMoveDirectly, false, false, IndexStyle::kSyllabaryRow}, IndexStyle::kKana},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    UndoFixture fixture;
    // Each file holds its own name, so one put back under another's name would differ in its
    // bytes.
    for (const NameAndRow& named : kNamed)
      fixture.outer.WriteFile(std::string("in/") + named.name, named.name);
    // Taken before the scan and the run, as the state that undo has to restore.
    const FolderTree before = ReadFolderTree(fixture.In());
    MemoryPlanList runList;
    ListInRowStyle(fixture, runList);
    ASSERT_EQ(fixture.Sort(test.run, runList).failures, 0);
    // Makes sure the run really sorted into rows; had it moved nothing, the comparison with the
    // tree before would prove nothing.
    ASSERT_TRUE(fixture.outer.Exists("in/か行/がっこう.txt"));
    ASSERT_TRUE(fixture.outer.Exists("in/た行/東京.txt"));
    const UndoCandidate candidate = fixture.Candidate();
    EXPECT_EQ(candidate.contents.header.version, 6);
    EXPECT_EQ(candidate.contents.header.indexStyle, IndexStyle::kSyllabaryRow);
    // The style is the header's last field, directly before the checksum mark, so this finds it in
    // the file itself and not only in the parsed header.
    EXPECT_NE(FileBytes(candidate.path).find(" row #"), std::string::npos);

    MemoryPlanList list;
    MemoryProgressView view;
    // Undo gets a list and view of its own, apart from the run's list, and learns what to take
    // back from the journal.
    const UndoOutcome outcome =
        fixture.Undo(list, view, FileServices(), Options{kMoveDirectly, false, false, test.undoIn});
    EXPECT_EQ(outcome.failures, 0);
    // Counts files, not folders: six come back out of five row folders.
    EXPECT_EQ(outcome.back, static_cast<int32_t>(std::size(kNamed)));
    // Every file back, and the folders the run made (か行, た行, あ行, さ行, A) gone.
    EXPECT_EQ(ReadFolderTree(fixture.In()), before);
    // Holds for the copying run as well, whose originals were deleted after the copy.
    EXPECT_TRUE(fixture.TrashEmpty());
  }
}

TEST(IndexStyleJournalTest, ARunInTheFirstCharactersStyleWritesVersion5AndIsUndoneInAReadingStyle) {
  UndoFixture fixture;
  for (const char* name : {"がっこう.txt", "東京.txt", "apple.txt"})
    fixture.outer.WriteFile(std::string("in/") + name, name);
  const FolderTree before = ReadFolderTree(fixture.In());
  MemoryPlanList runList;
  ASSERT_EQ(fixture.Scan(runList), 3);
  // No style is given, so the default applies, which the header read below shows to be the first
  // character's.
  ASSERT_EQ(fixture.Sort(Options{kMoveDirectly, false, false}, runList).failures, 0);
  // Without a change to the tree, the last comparison would pass even if undo did nothing.
  ASSERT_NE(ReadFolderTree(fixture.In()), before);
  const UndoCandidate candidate = fixture.Candidate();
  // 18 characters reach past the space after the 5, so a version such as 50 would not match.
  EXPECT_EQ(FileBytes(candidate.path).substr(0, 18), "zentabi-journal 5 ");
  EXPECT_EQ(candidate.contents.header.indexStyle, IndexStyle::kFirstCharacter);

  // The option changed since the run.
  MemoryPlanList list;
  MemoryProgressView view;
  const UndoOutcome outcome = fixture.Undo(list, view, FileServices(),
                                           Options{kMoveDirectly, false, false, IndexStyle::kSyllabaryRow});
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(outcome.back, 3);
  EXPECT_EQ(ReadFolderTree(fixture.In()), before);
}

}  // namespace
}  // namespace zentabi
