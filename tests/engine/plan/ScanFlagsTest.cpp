/*
 * Checks the flags a scan gives to rows whose move would clash or whose entry is special.
 * LayDownEveryCase builds one folder and returns the expected flags by file name; the tests scan
 * it with different IndexLookup values and compare whole maps, so a row without flags must be
 * absent. Counting and failing file-system calls then shows what the looks cost and that a failed
 * one can lose a flag but not invent one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "plan/FolderScan.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::TempDir;

using FlagsByName = std::map<std::string, PlanFlags>;

// Turns row numbers into names, so expectations don't depend on the sort order. rows.at throws if
// a flag was set for a row that was not listed.
FlagsByName FlagsOf(const MemoryPlanList& list) {
  FlagsByName byName;
  for (const auto& [row, flags] : list.flags) byName[list.rows.at(row)[0]] = flags;
  return byName;
}

class ScanFlagsTest : public ::testing::Test {
 protected:
  FlagsByName Scan(const FileServices& services, IndexLookup look) {
    ScanFolder(dir.FolderText(), list, services, *utf8, std::string(), look);
    return FlagsOf(list);
  }

  TempDir dir;
  MemoryPlanList list;
  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
};

// One folder holding every case, with the flags each row must get.
FlagsByName LayDownEveryCase(const TempDir& dir) {
  dir.MakeFolder("A");  // an index folder of an earlier run
  dir.WriteFile("A/apple", "old");
  dir.WriteFile("apple", "new");
  dir.MakeFolder("A/avocado");
  dir.WriteFile("avocado", "");
  // Whatever a link in A points to, its name is taken: this one leads to a file, acorn's leads
  // nowhere, and both rows get the same flag.
  dir.MakeLink("A/apricot", "../apple");
  dir.WriteFile("apricot", "");
  dir.MakeLink("A/acorn", "nowhere");
  dir.WriteFile("acorn", "");
  dir.WriteFile("almond", "");  // nothing of that name in A
  // E is a row as well as an obstacle: its own index folder would be "E", so it is flagged along
  // with egg. H below shows the same with no other file involved.
  dir.WriteFile("E", "a file named like an index folder");
  dir.WriteFile("egg", "");
  dir.MakeFolder("plain");
  dir.MakeLink("F", "plain");
  dir.WriteFile("fig", "");
  dir.MakeLink("G", "nowhere");
  dir.WriteFile("grape", "");
  dir.WriteFile("H", "alone");
  dir.WriteFile("..x", "");
  dir.MakeFolder(".config");
  // Being read-only makes this folder a row; A, plain and .config are left out as plain folders.
  dir.MakeFolder("locked", 0555);
  dir.MakeLink("link", "plain");
  dir.MakeLink("lost", "nowhere");
  dir.WriteFile("zebra", "");
  // Of the 17 rows 14 are here. almond, lost and zebra must carry no flag; lost is a link, but a
  // link is marked as one only when it leads to a folder.
  return {
      {"apple", kPlanDestinationTaken},
      {"avocado", kPlanDestinationFolder},
      {"apricot", kPlanDestinationTaken},
      {"acorn", kPlanDestinationTaken},
      {"E", kPlanIndexNotFolder},
      {"egg", kPlanIndexNotFolder},
      {"F", kPlanIndexNotFolder | kPlanEntryIsFolder | kPlanEntryIsLink},
      {"fig", kPlanIndexNotFolder},
      {"G", kPlanIndexNotFolder},
      {"grape", kPlanIndexNotFolder},
      {"H", kPlanIndexNotFolder},
      {"..x", kPlanIndexRefused | kPlanDotName},
      {"locked", kPlanEntryIsFolder},
      {"link", kPlanEntryIsFolder | kPlanEntryIsLink},
  };
}

TEST_F(ScanFlagsTest, EveryClashIsFlaggedAlikeByListingOrLookingAtEachName) {
  const FlagsByName expected = LayDownEveryCase(dir);
  FileServices services;
  // The flag expected for "..x" rests on this index name, so it is checked first.
  ASSERT_EQ(utf8->IndexFolderName("..x"), "..");
  for (IndexLookup look : {IndexLookup::kChooseByCost, IndexLookup::kListFolder, IndexLookup::kLookPerRow}) {
    SCOPED_TRACE(static_cast<int>(look));
    EXPECT_EQ(Scan(services, look), expected);
    EXPECT_EQ(list.Count(), 17);
  }
}

TEST_F(ScanFlagsTest, AFolderOfItsOwnIndexCannotGoIntoItself) {
  dir.MakeFolder("L", 0555);
  dir.WriteFile("lemon", "");
  FileServices services;
  // Only L is flagged. lemon has the same index folder, but L is a real folder and holds nothing
  // of that name.
  EXPECT_EQ(Scan(services, IndexLookup::kChooseByCost),
            (FlagsByName{{"L", kPlanIndexNotFolder | kPlanEntryIsFolder}}));
}

TEST_F(ScanFlagsTest, WithoutIndexFoldersOrLinksTheScanMakesNoFurtherCall) {
  dir.WriteFile("apple", "");
  dir.WriteFile("banana", "");
  dir.MakeFolder(".config");
  dir.MakeFolder("locked", 0555);
  dir.MakeFolder("plain");
  FaultyFileSystem faulty;
  FileServices services(faulty);
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(services.SearchFolder(dir.FolderText(), entries).Ok());
  // The cost of listing the folder alone is the baseline; Reset then starts the count again, so
  // the scan's own calls are compared with it.
  const long searchCalls = faulty.TotalCalls();
  faulty.Reset();

  EXPECT_EQ(Scan(services, IndexLookup::kChooseByCost), (FlagsByName{{"locked", kPlanEntryIsFolder}}));
  // Whom the run acts as is asked once, of the process, not the disk.
  EXPECT_EQ(faulty.TotalCalls() - faulty.Calls(FsCall::kEffectiveUser), searchCalls);
}

// A look that fails leaves its rows without that flag, never with a wrong one.
TEST_F(ScanFlagsTest, AFailedLookLeavesOnlyCorrectFlags) {
  const FlagsByName expected = LayDownEveryCase(dir);
  FaultyFileSystem faulty;
  FileServices services(faulty);
  for (IndexLookup look : {IndexLookup::kListFolder, IndexLookup::kLookPerRow}) {
    faulty.Reset();
    Scan(services, look);
    // A run without faults tells how many calls there are, and the loop then fails each of them in
    // turn, one per scan.
    const long calls = faulty.TotalCalls();
    bool anyMissed = false;
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(::testing::Message() << "look " << static_cast<int>(look) << " call " << n);
      faulty.Reset();
      faulty.FailNthOfAny(n, EIO);
      const FlagsByName seen = Scan(services, look);
      for (const auto& [name, flags] : seen) {
        auto want = expected.find(name);
        ASSERT_NE(want, expected.end()) << name;
        // Passes when flags are missing and fails on an extra one: F may lose its link flag, but
        // may not gain kPlanDestinationTaken.
        EXPECT_EQ(flags & ~want->second, 0) << name;
      }
      // Only scans that still list all 17 rows count here, as a failure that cost the listing
      // itself would differ without any look having failed.
      anyMissed = anyMissed || (list.Count() == 17 && seen != expected);
    }
    EXPECT_TRUE(anyMissed);  // some failed look did cost a flag
  }
}

}  // namespace
}  // namespace zentabi
