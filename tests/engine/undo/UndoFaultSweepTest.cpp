// Fails every file-system call of an undo in turn, one fresh run and undo per
// call, both instead of the call and after it took effect, and checks after
// each that nothing was lost: every file is whole exactly once, at its old
// name or in its index folder, a replaced file at its name or in the trash,
// the rows say what the disk shows, and nothing lies anywhere else. A second
// undo without faults then brings everything back.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FaultyFileSystem.h"
#include "FolderTree.h"
#include "FsTestSupport.h"
#include "MemoryBackedTempDirs.h"
#include "MemoryViews.h"
#include "UndoFixture.h"
#include "files/NumberedName.h"

namespace zentabi {
namespace {

using testing::FileEntry;
using testing::FolderTree;
using testing::MemoryBackedTempDirs;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::OpenDescriptorCount;
using testing::ReadFolderTree;
using testing::TreeEntry;
using testing::UndoFixture;

struct Original {
  std::string name;
  std::string indexFolder;
  std::string bytes;
};

// Two rows into an index folder an earlier run left, one of them over an old
// destination (which a copy replaces), and two into a folder the run makes.
const std::vector<Original>& Originals() {
  static const std::vector<Original> originals = {
      {"a.txt", "A", "new a"},
      {"Ab.txt", "A", "Ab"},
      {"b.bin", "B", std::string(20'000, 'b')},
      {"B2.dat", "B", ""},
  };
  return originals;
}

const char kOldBytes[] = "old a";

void LayDown(const UndoFixture& fixture) {
  fixture.outer.MakeFolder("in/A");
  fixture.outer.WriteFile("in/A/a.txt", kOldBytes);
  fixture.outer.WriteFile("in/A/keep", "keep");
  for (const Original& original : Originals()) fixture.outer.WriteFile("in/" + original.name, original.bytes);
}

struct Variant {
  const char* name;
  Options runOptions;
  // What every row of the run does where its name is taken.
  ClashChoice clash = ClashChoice::kMethodDefault;
};

// Where the run put a row's file: beside the old destination, numbered, when it kept both.
std::string InIndex(const Variant& variant, const Original& original) {
  const bool beside = original.name == "a.txt" && variant.clash == ClashChoice::kKeepBoth;
  return "in/" + original.indexFolder + "/" + (beside ? NumberedName(original.name, 2) : original.name);
}

void PrintTo(const Variant& variant, std::ostream* out) {
  *out << variant.name;
}

std::string Describe(const ::testing::TestParamInfo<Variant>& info) {
  return info.param.name;
}

class UndoFaultSweepTest : public ::testing::TestWithParam<Variant> {
 protected:
  // A fresh run with the kernel, then its undo with arm's faults; returns the
  // calls the undo made.
  long RunOnce(const std::function<void(FaultyFileSystem&)>& arm, const std::string& what) {
    UndoFixture fixture;
    LayDown(fixture);
    const FolderTree before = ReadFolderTree(fixture.In());
    MemoryPlanList runList;
    fixture.Scan(runList);
    for (int32_t row = 0; row < runList.Count(); ++row) runList.choices[row].clash = GetParam().clash;
    const bool leaves = !(GetParam().runOptions.moveMethod == kCopyThenDelete) &&
                        GetParam().clash == ClashChoice::kMethodDefault;
    EXPECT_EQ(fixture.Sort(GetParam().runOptions, runList).failures, leaves ? 1 : 0) << what;

    FaultyFileSystem faulty;
    arm(faulty);
    MemoryPlanList list;
    MemoryProgressView view;
    const size_t descriptors = OpenDescriptorCount();
    const UndoOutcome outcome =
        fixture.Undo(list, view, FileServices(faulty), Options{kMoveDirectly, true, false});
    const long calls = faulty.TotalCalls();

    EXPECT_EQ(OpenDescriptorCount(), descriptors) << what;
    ExpectNothingLost(fixture, list, outcome, what);
    ExpectASecondUndoBringsTheRest(fixture, before, what);
    ++m_runs;
    return calls;
  }

  void ExpectNothingLost(const UndoFixture& fixture, const MemoryPlanList& list, const UndoOutcome& outcome,
                         const std::string& what) {
    FolderTree left = ReadFolderTree(fixture.outer.Path());
    const auto take = [&](const std::string& path) { left.erase(path); };
    int32_t failures = 0;
    int32_t untold = 0;
    for (int32_t row = 0; row < list.Count(); ++row) {
      if (list.rows[row][2].empty()) {
        ++untold;
      } else if (list.rows[row][2] != "OK") {
        ++failures;
      }
    }
    // An undo refused (its folder cannot be opened, or its lock failed) tries no row.
    EXPECT_EQ(untold, outcome.refused || !outcome.folderError.Ok() ? list.Count() : 0) << what;
    EXPECT_EQ(outcome.failures, failures) << what;
    EXPECT_EQ(outcome.back, list.Count() - failures - untold) << what;

    for (const Original& original : Originals()) {
      const std::string oldName = "in/" + original.name;
      const std::string inIndex = InIndex(GetParam(), original);
      const TreeEntry whole = FileEntry(original.bytes);
      const bool atOldName = left.count(oldName) != 0 && left[oldName] == whole;
      const bool atIndex = left.count(inIndex) != 0 && left[inIndex] == whole;
      EXPECT_NE(atOldName, atIndex) << what << ": " << original.name << " is not whole exactly once";
      for (int32_t row = 0; row < list.Count(); ++row) {
        if (list.rows[row][0] == original.name && list.rows[row][2] == "OK") {
          EXPECT_TRUE(atOldName) << what << ": " << original.name << " told back but is not";
        }
      }
      if (atOldName) take(oldName);
      if (atIndex) take(inIndex);
    }
    EXPECT_EQ(left["in/A/keep"], FileEntry("keep")) << what;
    take("in/A/keep");

    // The replaced file: at its name, or in the trash, under one inode.
    std::set<std::pair<dev_t, ino_t>> oldFiles;
    const auto noteOld = [&](const std::string& path) {
      if (left.count(path) == 0 || left[path] != FileEntry(kOldBytes)) return false;
      const struct stat st = testing::Lstat(fixture.outer / path);
      oldFiles.insert({st.st_dev, st.st_ino});
      return true;
    };
    if (noteOld("in/A/a.txt")) take("in/A/a.txt");
    for (auto it = left.begin(); it != left.end();) {
      if (it->first == "Trash" || it->first.starts_with("Trash/")) {
        noteOld(it->first);
        it = left.erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_EQ(oldFiles.size(), 1u) << what << ": the replaced file is not there exactly once";

    for (const char* folder : {"in", "in/A", "in/B"}) {
      if (left.count(folder) != 0) {
        EXPECT_EQ(left[folder], testing::FolderEntryOf()) << what << ": " << folder;
      }
      take(folder);
    }
    for (const auto& [path, entry] : left) ADD_FAILURE() << what << ": left behind: " << path;
  }

  void ExpectASecondUndoBringsTheRest(const UndoFixture& fixture, const FolderTree& before,
                                      const std::string& what) {
    if (!fixture.Candidate().path.empty()) {
      MemoryPlanList list;
      MemoryProgressView view;
      const UndoOutcome outcome = fixture.Undo(list, view);
      EXPECT_EQ(outcome.failures, 0) << what;
    }
    // An index folder the run made stays when removing it failed; empty.
    FolderTree now = ReadFolderTree(fixture.In());
    if (now.count("B") != 0 && now.count("B/b.bin") == 0 && now.count("B/B2.dat") == 0) now.erase("B");
    EXPECT_EQ(now, before) << what;
    EXPECT_TRUE(fixture.TrashEmpty()) << what;
    EXPECT_TRUE(fixture.Candidate().path.empty()) << what;
  }

  // Fails call n of the undo, for n = 1, 2, ... until an undo makes fewer calls.
  void Sweep(int error, FaultTime when, const std::string& label) {
    for (long n = 1;; ++n) {
      const long calls = RunOnce([&](FaultyFileSystem& faulty) { faulty.FailNthOfAny(n, error, when); },
                                 label + " #" + std::to_string(n));
      if (HasFailure() || calls < n) return;
      ASSERT_LT(n, 10'000) << label << " never ends";
    }
  }

  void TearDown() override { std::printf("[ sweep    ] %s: %ld runs and undos\n", GetParam().name, m_runs); }

  MemoryBackedTempDirs m_memoryBacked;
  long m_runs = 0;
};

TEST_P(UndoFaultSweepTest, NothingIsLostWhicheverCallOfTheUndoFails) {
  RunOnce([](FaultyFileSystem&) {}, "no fault");
  ASSERT_FALSE(HasFailure());
  Sweep(EIO, FaultTime::kInsteadOfCall, "call fails with EIO");
  if (HasFailure()) return;
  Sweep(EIO, FaultTime::kAfterEffect, "call fails after its effect with EIO");
}

const Variant kVariants[] = {
    {"Move", Options{kMoveDirectly, false, false}},
    {"Copy", Options{kCopyThenDelete, false, false}},
    {"MoveKeepingBoth", Options{kMoveDirectly, false, false}, ClashChoice::kKeepBoth},
    {"MoveReplacing", Options{kMoveDirectly, false, false}, ClashChoice::kReplace},
    {"CopyKeepingBoth", Options{kCopyThenDelete, false, false}, ClashChoice::kKeepBoth},
};

INSTANTIATE_TEST_SUITE_P(Undos, UndoFaultSweepTest, ::testing::ValuesIn(kVariants), Describe);

}  // namespace
}  // namespace zentabi
