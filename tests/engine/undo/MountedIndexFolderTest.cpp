// An index folder that is a file system of its own (a tmpfs mounted on it):
// copy then delete copies across into it, keeps the file the copy replaces
// in that file system's own trash, and undo brings both back, though no
// rename reaches from the index folder to the chosen folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FolderTree.h"
#include "MemoryViews.h"
#include "SmallTmpfs.h"
#include "UndoFixture.h"
#include "files/TemporaryCopyName.h"

namespace zentabi {
namespace {

using testing::FileEntry;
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
  const SortRunOutcome run = f.Sort(Options{kCopyThenDelete, false, false}, runRows);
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

// Fails each call of the undo in turn, in place of the call and after its
// effect: whatever fails, each file is whole at its old name or still in its
// index folder, the replaced one at its name or in the trash, and no
// temporary copy is left.
TEST(MountedIndexFolderTest, AnUndoAcrossFileSystemsLosesNothingWhicheverCallFails) {
  for (FaultTime when : {FaultTime::kInsteadOfCall, FaultTime::kAfterEffect}) {
    for (long n = 1;; ++n) {
      const std::string what =
          "call " + std::to_string(n) + (when == FaultTime::kAfterEffect ? " after" : "");
      UndoFixture f;
      f.outer.MakeFolder("in/A");
      SmallTmpfs disk(size_t{1} << 20, f.In() + "/A");
      if (!disk.Mounted()) SKIP_UNLESS_CI(disk.WhyNot());
      f.outer.WriteFile("in/A/a.txt", "old a");
      f.outer.WriteFile("in/a.txt", "new a");
      MemoryPlanList runRows;
      f.Scan(runRows);
      ASSERT_EQ(f.Sort(Options{kCopyThenDelete, false, false}, runRows).failures, 0);

      FaultyFileSystem faulty;
      faulty.FailNthOfAny(n, EIO, when);
      MemoryPlanList rows;
      MemoryProgressView view;
      f.Undo(rows, view, FileServices(faulty));
      const bool done = faulty.InjectedFailures() == 0;

      const testing::FolderTree in = testing::ReadFolderTree(f.In());
      const auto holds = [&](const std::string& path, const std::string& bytes) {
        const auto found = in.find(path);
        return found != in.end() && found->second == FileEntry(bytes);
      };
      const std::string trash = ".Trash-" + std::to_string(::getuid()) + "/files/a.txt";
      EXPECT_TRUE(holds("a.txt", "new a") || holds("A/a.txt", "new a")) << what;
      EXPECT_TRUE(holds("A/a.txt", "old a") || holds("A/" + trash, "old a")) << what;
      for (const auto& [path, entry] : in) {
        const size_t slash = path.rfind('/');
        EXPECT_FALSE(IsTemporaryCopyName(slash == std::string::npos ? path : path.substr(slash + 1)))
            << what << ": " << path;
      }
      if (done) {
        EXPECT_TRUE(holds("a.txt", "new a") && holds("A/a.txt", "old a")) << what;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace zentabi
