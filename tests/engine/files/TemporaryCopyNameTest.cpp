// A copy killed between creating its temporary file and renaming it leaves
// that file in the index folder. The scan passes over exactly the names such
// a copy makes, and over nothing else, so a leftover is never sorted as if
// it were the user's and no user's file is hidden.
#include "files/TemporaryCopyName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "files/FileServices.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"

namespace zentabi {
namespace {

using ::testing::ElementsAre;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using ::testing::SizeIs;
using testing::TempDir;

TEST(TemporaryCopyNameTest, FreshNamesAreOfThePatternAndDiffer) {
  const std::string first = RandomTemporaryCopyName();
  const std::string second = RandomTemporaryCopyName();
  EXPECT_TRUE(IsTemporaryCopyName(first)) << first;
  EXPECT_TRUE(IsTemporaryCopyName(second)) << second;
  EXPECT_NE(first, second);
}

TEST(TemporaryCopyNameTest, TheScanPassesOverThePatternAloneAndListsNearMisses) {
  TempDir dir;
  const std::string exact[] = {".zentabi-ABCDEFGHIJKL", ".zentabi-abcdef012345", ".zentabi-000000000000"};
  const std::string nearMisses[] = {
      ".zentabi-ABCDEFGHIJK",          // eleven
      ".zentabi-ABCDEFGHIJKLM",        // thirteen
      ".zentabi-ABCDEF-HIJKL",         // a dash among them
      ".zentabi-ABCDEF_HIJKL",         // an underscore
      ".zentabi-ABCDEFGHIJK\xc3\xa9",  // a letter beyond ASCII
      ".zentabi-ABCDEFGHIJKL.txt",     // something after
      ".Zentabi-ABCDEFGHIJKL",         // another case
      "zentabi-ABCDEFGHIJKL",          // no dot
      "x.zentabi-ABCDEFGHIJKL",        // something before
  };
  for (const std::string& name : exact) dir.WriteFile(name, "leftover");
  for (const std::string& name : nearMisses) dir.WriteFile(name, "user's");
  FileServices services;
  MemoryPlanList list;
  const auto utf8 = MakeCodePageUtf8();

  ASSERT_EQ(ScanFolder(dir.FolderText(), list, services, *utf8), static_cast<int32_t>(std::size(nearMisses)));

  EXPECT_THAT(list.Column(0), ::testing::UnorderedElementsAreArray(nearMisses));
}

// A copy whose rename and clean-up both fail leaves its temporary file, as a
// kill would. Sorting the index folder itself later lists only the user's.
TEST(TemporaryCopyNameTest, ALeftoverOfAKilledCopyIsNeverSortedLater) {
  TempDir dir;
  dir.WriteFile("a.txt", "new");
  dir.MakeFolder("A");
  dir.WriteFile("A/a.txt", "old");
  dir.WriteFile("A/apple", "apple");
  FolderHandle from, to;
  FileServices services;
  ASSERT_TRUE(services.OpenFolder(dir.Path(), from).Ok());
  ASSERT_TRUE(services.OpenFolder(dir / "A", to).Ok());
  FaultyFileSystem killed;
  killed.FailNth(FsCall::kRenameAt2, 1, EIO);
  killed.FailWhere(
      FsCall::kUnlinkAt, [](const std::string& path) { return IsTemporaryCopyName(path); }, EIO);
  FileIdentity copied;
  ASSERT_EQ(FileServices(killed).CopyReplace(from, "a.txt", to, copied).Errno(), EIO);
  std::vector<std::string> inA = dir.List("A");
  ASSERT_THAT(inA, SizeIs(3));
  const std::string leftover = inA[0];  // "." sorts before letters
  ASSERT_TRUE(IsTemporaryCopyName(leftover)) << leftover;

  MemoryPlanList list;
  MemoryProgressView view;
  TempDir logDir;
  const auto utf8 = MakeCodePageUtf8();
  ASSERT_EQ(ScanFolder(dir / "A/", list, services, *utf8), 2);
  SortRunInput input{dir / "A/", list.Count(), Options{kMoveDirectly, false, false},
                     LogPathFor(logDir.Path()), nullptr};
  RunSort(input, list, view, services, *utf8);

  EXPECT_THAT(list.Column(0), ElementsAre("a.txt", "apple"));
  EXPECT_THAT(dir.List("A"), ElementsAre(leftover, "A"));
  EXPECT_EQ(dir.ReadFile("A/" + leftover), "new");
  EXPECT_EQ(dir.ReadFile("A/A/a.txt"), "old");
  EXPECT_EQ(dir.ReadFile("a.txt"), "new");
}

}  // namespace
}  // namespace zentabi
