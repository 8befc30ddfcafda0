// An index folder that is a file system of its own (a tmpfs mounted on it):
// copy then delete copies across into it, keeps the file the copy replaces
// in that file system's own trash, and undo brings both back, though no
// rename reaches from the index folder to the chosen folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "MemoryViews.h"
#include "SmallTmpfs.h"
#include "UndoFixture.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::SmallTmpfs;
using testing::UndoFixture;

TEST(MountedIndexFolderTest, UndoBringsTheCopyAndTheFileItReplacedBackAcrossFileSystems) {
  UndoFixture f;
  f.outer.MakeFolder("in/A");
  SmallTmpfs disk(size_t{1} << 20, f.In() + "/A");
  if (!disk.Mounted()) SKIP_UNLESS_CI(disk.WhyNot());
  f.outer.WriteFile("in/A/a.txt", "old a");
  f.outer.WriteFile("in/a.txt", "new a");
  f.outer.WriteFile("in/ab.txt", "ab");
  f.outer.WriteFile("in/b.txt", "b");
  const std::string trash = "in/A/.Trash-" + std::to_string(::getuid());

  MemoryPlanList runRows;
  ASSERT_EQ(f.Scan(runRows), 3);
  const SortRunOutcome run = f.Sort(Options{kCopyThenDelete, 0, 0}, runRows);
  ASSERT_EQ(run.failures, 0);
  ASSERT_EQ(f.outer.ReadFile("in/A/a.txt"), "new a");
  ASSERT_EQ(f.outer.ReadFile(trash + "/files/a.txt"), "old a");
  ASSERT_FALSE(f.outer.Exists("in/a.txt"));

  f.outer.WriteFile("in/ab.txt", "mine");
  MemoryPlanList rows;
  MemoryProgressView view;
  const UndoOutcome undo = f.Undo(rows, view);

  EXPECT_EQ(undo.failures, 1);
  EXPECT_EQ(undo.back, 2);
  EXPECT_EQ(f.outer.ReadFile("in/a.txt"), "new a");
  // A name taken since is never copied over: the file stays in its index folder.
  EXPECT_EQ(f.outer.ReadFile("in/ab.txt"), "mine");
  EXPECT_EQ(f.outer.ReadFile("in/A/ab.txt"), "ab");
  EXPECT_EQ(f.outer.List("in"), (std::vector<std::string>{"A", "a.txt", "ab.txt", "b.txt"}));
  EXPECT_EQ(f.outer.ReadFile("in/b.txt"), "b");
  EXPECT_EQ(f.outer.ReadFile("in/A/a.txt"), "old a");
  EXPECT_EQ(f.outer.List("in/A"),
            (std::vector<std::string>{".Trash-" + std::to_string(::getuid()), "a.txt", "ab.txt"}));
  EXPECT_TRUE(f.outer.List(trash + "/files").empty());
  EXPECT_TRUE(f.outer.List(trash + "/info").empty());
  EXPECT_FALSE(f.outer.Exists("in/B"));
}

}  // namespace
}  // namespace zentabi
