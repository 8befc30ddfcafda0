// What a row does where its name is taken in its index folder, as the user
// chose it, by both move methods: left where it is, kept beside as
// "name (n).ext" (never replacing, the next free number), or put in place of
// the file there, which goes to the trash. Undo takes each back. Real
// folders; the fault layer plants a name between the run's look and its
// rename.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "FaultyFileSystem.h"
#include "FolderTree.h"
#include "FsTestSupport.h"
#include "MemoryViews.h"
#include "UndoFixture.h"
#include "files/NumberedName.h"
#include "journal/RunJournal.h"
#include "log/LogTexts.h"
#include "run/Texts.h"

namespace zentabi {
namespace {

using ::testing::ElementsAre;
using testing::FileEntry;
using testing::FolderEntryOf;
using testing::FolderTree;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::ReadFolderTree;
using testing::UndoFixture;

TEST(NumberedNameTest, TheNumberGoesBeforeTheLastExtensionAndALeadingDotIsNone) {
  struct Case {
    std::string name;
    int number;
    std::string numbered;
  };
  const Case cases[] = {
      {"a.txt", 2, "a (2).txt"},
      {"a.tar.gz", 3, "a.tar (3).gz"},
      {"noext", 2, "noext (2)"},
      {".bashrc", 2, ".bashrc (2)"},
      {".config.old", 2, ".config (2).old"},
      {"trailing.", 2, "trailing (2)."},
      {"\x83\x65\x83\x58\x83\x67.txt", 2, "\x83\x65\x83\x58\x83\x67 (2).txt"},  // テスト in CP932
      {std::string(251, 'x'), 2, std::string(251, 'x') + " (2)"},               // 255 bytes: fits
      {std::string(252, 'x'), 2, ""},                                           // 256: does not
      {std::string(250, 'x') + ".t", 10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberedName(c.name, c.number), c.numbered) << c.name;
}

struct ChoiceCase {
  const char* what;
  MoveMethod method;
  ClashChoice choice;
  const char* result;    // the row's Result cell
  FolderTree after;      // "in" after the run (the trash aside)
  bool replacedInTrash;  // the file that stood there is in the trash
  bool failed;           // counted as a failure
};

class ClashChoiceRunTest : public ::testing::TestWithParam<ChoiceCase> {};

// a.txt clashes in A, where "a (2).txt" is taken too; b.txt goes cleanly.
void LayOut(UndoFixture& fixture) {
  fixture.outer.MakeFolder("in/A");
  fixture.outer.MakeFolder("in/B");
  fixture.outer.WriteFile("in/A/a.txt", "old a");
  fixture.outer.WriteFile("in/A/a (2).txt", "older a");
  fixture.outer.WriteFile("in/a.txt", "new a");
  fixture.outer.WriteFile("in/b.txt", "b");
}

const FolderTree kBefore = {{"A", FolderEntryOf()},          {"A/a (2).txt", FileEntry("older a")},
                            {"A/a.txt", FileEntry("old a")}, {"B", FolderEntryOf()},
                            {"a.txt", FileEntry("new a")},   {"b.txt", FileEntry("b")}};

const FolderTree kKeptBoth = {{"A", FolderEntryOf()},
                              {"A/a (2).txt", FileEntry("older a")},
                              {"A/a (3).txt", FileEntry("new a")},
                              {"A/a.txt", FileEntry("old a")},
                              {"B", FolderEntryOf()},
                              {"B/b.txt", FileEntry("b")}};

const FolderTree kReplaced = {{"A", FolderEntryOf()},
                              {"A/a (2).txt", FileEntry("older a")},
                              {"A/a.txt", FileEntry("new a")},
                              {"B", FolderEntryOf()},
                              {"B/b.txt", FileEntry("b")}};

const FolderTree kLeft = {{"A", FolderEntryOf()},          {"A/a (2).txt", FileEntry("older a")},
                          {"A/a.txt", FileEntry("old a")}, {"B", FolderEntryOf()},
                          {"B/b.txt", FileEntry("b")},     {"a.txt", FileEntry("new a")}};

const ChoiceCase kChoiceCases[] = {
    {"MoveKeepsBoth", kMoveDirectly, ClashChoice::kKeepBoth, "OK", kKeptBoth, false, false},
    {"CopyKeepsBoth", kCopyThenDelete, ClashChoice::kKeepBoth, "OK", kKeptBoth, false, false},
    {"MoveReplaces", kMoveDirectly, ClashChoice::kReplace, "OK", kReplaced, true, false},
    {"CopyReplacesByDefault", kCopyThenDelete, ClashChoice::kMethodDefault, "OK", kReplaced, true, false},
    {"MoveLeavesByDefault", kMoveDirectly, ClashChoice::kMethodDefault, "NG", kLeft, false, true},
    {"CopyLeaves", kCopyThenDelete, ClashChoice::kLeave, "NG", kLeft, false, true},
};

std::string LogOf(const UndoFixture& fixture) {
  std::ifstream in(fixture.LogPath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(ClashChoiceRunTest, TheRowDoesWhatWasChosenAndUndoTakesItBack) {
  const ChoiceCase& c = GetParam();
  UndoFixture fixture;
  LayOut(fixture);
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 2);
  ASSERT_EQ(list.rows[0][0], "a.txt");
  list.choices[0].clash = c.choice;

  const SortRunOutcome outcome = fixture.Sort(Options{c.method, true, false}, list);

  EXPECT_EQ(outcome.failures, c.failed ? 1 : 0);
  EXPECT_THAT(list.Column(2), ElementsAre(c.result, "OK"));
  EXPECT_EQ(ReadFolderTree(fixture.In()), c.after);
  EXPECT_EQ(fixture.outer.Exists("Trash/files/a.txt"), c.replacedInTrash);
  if (c.replacedInTrash) {
    EXPECT_EQ(fixture.outer.ReadFile("Trash/files/a.txt"), "old a");
  }
  if (c.failed) {
    EXPECT_EQ(list.failures.at(0).error, EEXIST);
    EXPECT_EQ(list.failures.at(0).step, FailedStep::kMove);
  }
  const std::string log = LogOf(fixture);
  if (c.choice == ClashChoice::kKeepBoth) {
    EXPECT_NE(log.find(std::string(texts::kLogMoved) + "\t" + texts::kLogPlacedAsBefore + "a (3).txt" +
                       texts::kLogPlacedAsAfter + "\r\n"),
              std::string::npos)
        << log;
  }
  // Only a row that keeps both, or a direct move that replaces, needs the newer lines.
  const UndoCandidate candidate = fixture.Candidate();
  const bool newer =
      c.choice == ClashChoice::kKeepBoth || (c.method == kMoveDirectly && c.choice == ClashChoice::kReplace);
  EXPECT_EQ(candidate.contents.header.version, newer ? 7 : 5);
  EXPECT_EQ(candidate.contents.RemainingKept(), c.replacedInTrash ? 1 : 0);

  MemoryPlanList undoList;
  MemoryProgressView view;
  const UndoOutcome undone = fixture.Undo(undoList, view);
  EXPECT_EQ(undone.failures, 0);
  EXPECT_EQ(ReadFolderTree(fixture.In()), kBefore);
  EXPECT_TRUE(fixture.TrashEmpty());
  EXPECT_FALSE(fixture.Candidate().contents.Undoable());
}

INSTANTIATE_TEST_SUITE_P(Choices, ClashChoiceRunTest, ::testing::ValuesIn(kChoiceCases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& param) { return param.param.what; });

// A row left out before a clashing one: the journal numbers only the rows
// that go, and each clash's lines name the row by that number, so undo
// takes back the file that kept both, or the one a direct move replaced,
// and leaves the row left out where it was.
TEST(ClashChoiceLeftOutTest, AClashAfterARowLeftOutIsTakenBackAsItsOwn) {
  for (const ClashChoice choice : {ClashChoice::kKeepBoth, ClashChoice::kReplace}) {
    SCOPED_TRACE(ClashChoiceWords(choice));
    UndoFixture fixture;
    LayOut(fixture);
    fixture.outer.WriteFile("in/0.txt", "zero");
    MemoryPlanList list;
    ASSERT_EQ(fixture.Scan(list), 3);
    ASSERT_EQ(list.rows[0][0], "0.txt");
    ASSERT_EQ(list.rows[1][0], "a.txt");
    list.leftOut.insert(0);
    list.choices[1].clash = choice;

    const SortRunOutcome outcome = fixture.Sort(Options{kMoveDirectly, true, false}, list);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_THAT(list.Column(2), ElementsAre(texts::kLeftOut, "OK", "OK"));

    MemoryPlanList undoList;
    MemoryProgressView view;
    EXPECT_EQ(fixture.Undo(undoList, view).failures, 0);
    FolderTree before = kBefore;
    before["0.txt"] = FileEntry("zero");
    EXPECT_EQ(ReadFolderTree(fixture.In()), before);
    EXPECT_TRUE(fixture.TrashEmpty());
  }
}

// Another program takes "a (2).txt" after the run looked at it and before
// its rename: the rename refuses, and the file goes to the next number.
TEST(ClashChoiceRaceTest, ANameTakenBetweenTheLookAndTheRenameIsNeverReplaced) {
  for (const MoveMethod method : {kMoveDirectly, kCopyThenDelete}) {
    SCOPED_TRACE(method);
    UndoFixture fixture;
    fixture.outer.MakeFolder("in/A");
    fixture.outer.WriteFile("in/A/a.txt", "old a");
    fixture.outer.WriteFile("in/a.txt", "new a");
    MemoryPlanList list;
    ASSERT_EQ(fixture.Scan(list), 1);
    list.choices[0].clash = ClashChoice::kKeepBoth;
    FaultyFileSystem faulty;
    const std::string planted = fixture.In() + "/A/a (2).txt";
    faulty.FailWhere(
        FsCall::kRenameAt2,
        [&](const std::string& path) {
          if (path == "a (2).txt" && !fixture.outer.Exists("in/A/a (2).txt"))
            fixture.outer.WriteFile("in/A/a (2).txt", "saved meanwhile");
          return false;
        },
        EIO);
    const SortRunOutcome outcome = fixture.Sort(Options{method, false, false}, list, FileServices(faulty));
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(ReadFolderTree(fixture.In()), (FolderTree{{"A", FolderEntryOf()},
                                                        {"A/a (2).txt", FileEntry("saved meanwhile")},
                                                        {"A/a (3).txt", FileEntry("new a")},
                                                        {"A/a.txt", FileEntry("old a")}}));
    // Undo finds it under the name the journal last heard of.
    MemoryPlanList undoList;
    MemoryProgressView view;
    EXPECT_EQ(fixture.Undo(undoList, view).failures, 0);
    EXPECT_EQ(fixture.outer.ReadFile("in/a.txt"), "new a");
    EXPECT_FALSE(fixture.outer.Exists("in/A/a (3).txt"));
    EXPECT_EQ(fixture.outer.ReadFile("in/A/a (2).txt"), "saved meanwhile");
  }
}

// What a power cut or a kill can leave of a direct move's clash: the line
// naming the number it took never reached the disk (undo looks from the
// first number on), or the swap that replaced left the replaced file under
// the old name too (that name goes, the trash still holding the file).
TEST(ClashChoiceRaceTest, UndoFindsWhatALostLineOrACutSwapLeft) {
  struct Case {
    const char* what;
    MoveMethod method;
    bool keepBoth;
  };
  for (const Case c :
       {Case{"a move's lost line", kMoveDirectly, true}, Case{"a copy's lost line", kCopyThenDelete, true},
        Case{"a cut swap", kMoveDirectly, false}}) {
    SCOPED_TRACE(c.what);
    const bool keepBoth = c.keepBoth;
    UndoFixture fixture;
    LayOut(fixture);
    MemoryPlanList list;
    ASSERT_EQ(fixture.Scan(list), 2);
    list.choices[0].clash = keepBoth ? ClashChoice::kKeepBoth : ClashChoice::kReplace;
    ASSERT_EQ(fixture.Sort(Options{c.method, false, false}, list).failures, 0);
    const UndoCandidate candidate = fixture.Candidate();
    if (keepBoth) {
      // The journal as a cut left it: without its placed line.
      std::string journal = testing::FileBytes(candidate.path);
      const size_t at = journal.find("\nplaced ");
      ASSERT_NE(at, std::string::npos);
      journal.erase(at + 1, journal.find('\n', at + 1) - at);
      std::ofstream(candidate.path, std::ios::binary | std::ios::trunc) << journal;
      const JournalContents cut = fixture.Candidate().contents;
      ASSERT_TRUE(cut.plannedClashes.empty());
      ASSERT_TRUE(cut.records.empty() || cut.records[0].placedAs.empty());
    } else {
      ASSERT_EQ(::link((fixture.outer / "Trash/files/a.txt").c_str(), (fixture.In() + "/a.txt").c_str()), 0);
    }
    MemoryPlanList undoList;
    MemoryProgressView view;
    EXPECT_EQ(fixture.Undo(undoList, view).failures, 0);
    EXPECT_EQ(ReadFolderTree(fixture.In()), kBefore);
    EXPECT_TRUE(fixture.TrashEmpty());
  }
}

// No number fits a name's 255 bytes: the row fails and says why.
TEST(ClashChoiceRaceTest, ANameWithNoRoomForItsNumberFailsAsTooLong) {
  for (const MoveMethod method : {kMoveDirectly, kCopyThenDelete}) {
    SCOPED_TRACE(method);
    UndoFixture fixture;
    const std::string name = std::string(253, 'x') + ".t";
    fixture.outer.MakeFolder("in/X");
    fixture.outer.WriteFile("in/X/" + name, "old");
    fixture.outer.WriteFile("in/" + name, "new");
    MemoryPlanList list;
    ASSERT_EQ(fixture.Scan(list), 1);
    list.choices[0].clash = ClashChoice::kKeepBoth;
    const SortRunOutcome outcome = fixture.Sort(Options{method, false, false}, list);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(list.failures.at(0).error, ENAMETOOLONG);
    EXPECT_EQ(fixture.outer.ReadFile("in/" + name), "new");
    EXPECT_EQ(fixture.outer.List("in/X"), std::vector<std::string>{name});
  }
}

}  // namespace
}  // namespace zentabi
