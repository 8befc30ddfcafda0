#include <gtest/gtest.h>

#include <map>
#include <optional>

#include <unistd.h>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "OtherUser.h"
#include "SkipUnlessCi.h"
#include "TempDir.h"
#include "plan/FolderScan.h"
#include "plan/RowLook.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::TempDir;

// A folder with an index folder of an earlier run, files and links named
// like index folders, and entries that are folders, links or hidden.
void LayDown(const TempDir& dir) {
  dir.MakeFolder("A");
  dir.WriteFile("A/apple", "old");
  dir.WriteFile("apple", "new");
  dir.MakeFolder("A/avocado");
  dir.WriteFile("avocado", "");
  dir.MakeLink("A/acorn", "nowhere");
  dir.WriteFile("acorn", "");
  dir.WriteFile("almond", "");
  dir.WriteFile("E", "a file named like an index folder");
  dir.WriteFile("egg", "");
  dir.MakeFolder("plain");
  dir.WriteFile("plain/zebra", "");
  dir.MakeLink("F", "plain");
  dir.WriteFile("fig", "");
  dir.WriteFile("..x", "");
  dir.MakeFolder("locked", 0555);
  dir.MakeLink("link", "plain");
  dir.WriteFile(".hidden", "");
  dir.WriteFile("zebra", "");
}

// Every row the scan lists, looked at alone with the folder the scan gave
// it, is marked as the scan marked it.
TEST(RowLookTest, ARowLookedAtAloneIsMarkedAsTheScanMarksIt) {
  TempDir dir;
  LayDown(dir);
  FileServices services;
  MemoryPlanList list;
  const auto utf8 = MakeCodePageUtf8();
  ScanFolder(dir.FolderText(), list, services, *utf8);
  ASSERT_GT(list.Count(), 10);
  const uid_t user = services.System().EffectiveUser();
  for (int32_t row = 0; row < list.Count(); ++row) {
    const std::string& name = list.rows[row][0];
    SCOPED_TRACE(name);
    const auto scanned = list.flags.find(row);
    EXPECT_EQ(FlagOneRow(dir.FolderText(), name, list.rows[row][1], services, user),
              scanned == list.flags.end() ? 0 : scanned->second);
  }
}

// A folder typed by hand: what is there under that name decides, and what
// the entry itself is stays told.
TEST(RowLookTest, AnotherFolderIsMarkedByWhatItHolds) {
  TempDir dir;
  LayDown(dir);
  FileServices services;
  const uid_t user = services.System().EffectiveUser();
  const struct {
    const char* name;
    const char* folder;
    PlanFlags flags;
  } cases[] = {
      {"zebra", "plain", kPlanDestinationTaken},  // the clash shows before Start
      {"zebra", "new folder", 0},                 // made by the run
      {"apple", "plain", 0},                      // the clash in A left behind
      {"almond", "A", 0},
      {"avocado", "A", kPlanDestinationFolder},
      {"acorn", "A", kPlanDestinationTaken},  // a dangling link takes the name too
      {"zebra", "E", kPlanIndexNotFolder},
      {"zebra", "F", kPlanIndexNotFolder},  // a link to a folder is no index folder
      {"zebra", "zebra", kPlanIndexNotFolder},
      {"zebra", "..", kPlanIndexRefused},
      {"link", "plain", kPlanEntryIsFolder | kPlanEntryIsLink},
      {"locked", "A", kPlanEntryIsFolder},
      {".hidden", "A", kPlanDotName},
      {"gone", "A", 0},  // vanished since the scan: the run looks again
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(each.name) + " -> " + each.folder);
    EXPECT_EQ(FlagOneRow(dir.FolderText(), each.name, each.folder, services, user), each.flags);
  }
}

// A folder typed by hand that another user made first, in a shared folder,
// takes no file: the same mark the scan gives, whatever is inside.
TEST(RowLookTest, AnotherUsersFolderIsMarkedAsNotOwn) {
  const std::optional<testing::OtherUser> other = testing::EnsureOtherUser();
  if (!other) SKIP_UNLESS_CI("no second user to own a folder");
  TempDir dir;
  dir.WriteFile("zebra", "");
  dir.MakeFolder("theirs");
  dir.WriteFile("theirs/zebra", "");
  ASSERT_EQ(::chown((dir.FolderText() + "theirs").c_str(), other->uid, other->gid), 0);
  FileServices services;
  EXPECT_EQ(FlagOneRow(dir.FolderText(), "zebra", "theirs", services, ::geteuid()), kPlanIndexNotOwn);
}

// However many names the folders hold, one row costs a few looks.
TEST(RowLookTest, ARowIsLookedAtWithoutListingAnyFolder) {
  TempDir dir;
  LayDown(dir);
  for (int i = 0; i < 50; ++i) dir.WriteFile("A/other" + std::to_string(i), "");
  FaultyFileSystem faulty;
  FileServices services(faulty);
  EXPECT_EQ(FlagOneRow(dir.FolderText(), "apple", "A", services, 0), kPlanDestinationTaken);
  EXPECT_EQ(faulty.Calls(FsCall::kReadDir), 0);
  EXPECT_LE(faulty.TotalCalls(), 12);
}

}  // namespace
}  // namespace zentabi
