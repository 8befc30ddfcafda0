// A copy then delete run killed just after its commit swapped the copy into
// the row's name, before it settled what came out of it: that lies under the
// copy's hidden temporary name. Whatever it was (the file the copy replaces,
// a folder), the sweep before the next run, or the undo, leaves it as the
// user's again: no extra link under a hidden name, no folder hidden away.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "FaultyFileSystem.h"
#include "UndoFixture.h"
#include "files/TemporaryCopyName.h"
#include "journal/JournalStore.h"
#include "undo/KilledRunSweep.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::TemporaryCopiesIn;
using testing::UndoFixture;

constexpr Options kCopy{kCopyThenDelete, false, false};

// Dies as a kill would, right after a swap of a temporary copy into name took
// effect. beforeCommit runs once, just before the first rename of a copy
// into name: another program at work after the run looked.
class KilledAtTheSwap : public FaultyFileSystem {
 public:
  KilledAtTheSwap(std::string name, std::function<void()> beforeCommit)
      : m_name(std::move(name)), m_beforeCommit(std::move(beforeCommit)) {}
  int RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                unsigned flags) override {
    const bool commit = to == m_name && IsTemporaryCopyName(from);
    if (commit && m_beforeCommit) std::exchange(m_beforeCommit, nullptr)();
    const int renamed = FaultyFileSystem::RenameAt2(fromDir, from, toDir, to, flags);
    if (commit && flags == RENAME_EXCHANGE && renamed == 0) ::_exit(0);
    return renamed;
  }

 private:
  std::string m_name;
  std::function<void()> m_beforeCommit;
};

nlink_t LinksOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
}

enum class What { kReplacedFile, kFolder, kFolderMadeAfterTheLook };

TEST(KilledCommitTest, WhatTheSwapTookOutIsTheUsersAgainAfterTheSweepOrTheUndo) {
  struct Case {
    const char* what;
    What at;
    bool sweptFirst;
  };
  const Case cases[] = {
      {"the file it replaces, swept then undone", What::kReplacedFile, true},
      {"the file it replaces, undone", What::kReplacedFile, false},
      {"a folder at the name, swept then undone", What::kFolder, true},
      {"a folder at the name, undone", What::kFolder, false},
      {"a folder made after the look, swept then undone", What::kFolderMadeAfterTheLook, true},
      {"a folder made after the look, undone", What::kFolderMadeAfterTheLook, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UndoFixture f;
    f.outer.WriteFile("in/a.txt", "new a");
    f.outer.WriteFile("in/b.txt", "b");
    f.outer.MakeFolder("in/A");
    const bool folder = c.at != What::kReplacedFile;
    if (c.at == What::kReplacedFile) f.outer.WriteFile("in/A/a.txt", "old a");
    if (c.at == What::kFolder) {
      f.outer.MakeFolder("in/A/a.txt");
      f.outer.WriteFile("in/A/a.txt/inside", "the user's");
    }
    MemoryPlanList list;
    ASSERT_EQ(f.Scan(list), 2);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      KilledAtTheSwap killing("a.txt", [&] {
        if (c.at != What::kFolderMadeAfterTheLook) return;
        f.outer.MakeFolder("in/A/a.txt");
        f.outer.WriteFile("in/A/a.txt/inside", "the user's");
      });
      f.Sort(kCopy, list, FileServices(killing));
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A folder there before the copy is never swapped out at all: it stands
    // even before anything settles the kill.
    if (c.at == What::kFolder) {
      EXPECT_TRUE(f.outer.Exists("in/A/a.txt/inside"));
    }

    if (c.sweptFirst) {
      const FileServices kernel;
      SweepKilledRuns(kernel, JournalStore(kernel, f.RunsFolder()));
      EXPECT_EQ(TemporaryCopiesIn(f.In()), 0);
      if (folder) {
        EXPECT_EQ(f.outer.ReadFile("in/A/a.txt/inside"), "the user's");
        EXPECT_EQ(f.outer.ReadFile("in/a.txt"), "new a");
      } else {
        EXPECT_EQ(f.outer.ReadFile("in/A/a.txt"), "new a");
        EXPECT_EQ(f.outer.ReadFile("Trash/files/a.txt"), "old a");
        EXPECT_EQ(LinksOf(f.outer / "Trash/files/a.txt"), 1u);
      }
    }

    MemoryPlanList rows;
    MemoryProgressView view;
    f.Undo(rows, view);
    EXPECT_EQ(TemporaryCopiesIn(f.In()), 0);
    EXPECT_EQ(f.outer.ReadFile("in/a.txt"), "new a");
    EXPECT_EQ(f.outer.ReadFile("in/b.txt"), "b");
    if (folder) {
      EXPECT_EQ(f.outer.ReadFile("in/A/a.txt/inside"), "the user's");
    } else {
      EXPECT_EQ(f.outer.ReadFile("in/A/a.txt"), "old a");
      EXPECT_EQ(LinksOf(f.outer / "in/A/a.txt"), 1u);
      EXPECT_TRUE(f.TrashEmpty());
    }
  }
}

}  // namespace
}  // namespace zentabi
