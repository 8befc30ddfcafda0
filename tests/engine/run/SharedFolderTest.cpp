// A folder shared with another user (a sticky one, as /tmp is), and folders
// that are not what a run may move files into: what the plan marks before
// Start, and what the run does, with a real second user where one is needed.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "OtherUser.h"
#include "SkipUnlessCi.h"
#include "TempDir.h"
#include "plan/FailureWords.h"
#include "plan/FolderScan.h"
#include "plan/PlanMarkWords.h"
#include "run/SortRun.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::OtherUser;
using testing::TempDir;

constexpr Options kMoveNoLog{kMoveDirectly, false, false};
constexpr Options kCopyNoLog{kCopyThenDelete, false, false};

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class SharedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The other user must reach the shared folder.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    dir.MakeFolder("shared", 0777);
    ASSERT_EQ(::chmod(Shared().c_str(), 01777), 0);
  }

  std::string Shared() const { return dir / "shared"; }
  std::string Shared(const std::string& name) const { return Shared() + "/" + name; }
  std::string FolderText() const { return Shared() + "/"; }

  int32_t Scan(const FileServices& with) { return ScanFolder(FolderText(), list, with, *utf8); }
  int32_t Scan() { return Scan(services); }
  SortRunOutcome Run(const Options& options, const FileServices& with) {
    SortRunInput input{FolderText(), list.Count(), options, std::string(), &abort};
    return RunSort(input, list, view, with, *utf8);
  }
  SortRunOutcome Run(const Options& options) { return Run(options, services); }

  PlanFlags FlagsOf(const std::string& name) const {
    for (const auto& [row, flags] : list.flags)
      if (list.rows.at(row)[0] == name) return flags;
    return 0;
  }
  int32_t RowOf(const std::string& name) const {
    for (int32_t row = 0; row < list.Count(); ++row)
      if (list.rows.at(row)[0] == name) return row;
    return -1;
  }

  static void Write(const std::string& path, const char* bytes = "x") {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(bytes, file);
    std::fclose(file);
  }

  TempDir dir;
  FileServices services;
  MemoryPlanList list;
  MemoryProgressView view;
  std::atomic<int16_t> abort{0};
  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
};

// Another user made Q/ (mode 777) in the shared folder before the run: the
// plan marks quiet.txt, and under either method its row fails with the
// reason and the file stays where it is. The user's own Z/ takes its file.
TEST_F(SharedFolderTest, AnIndexFolderAnotherUserMadeTakesNoFile) {
  const std::optional<OtherUser> other = testing::EnsureOtherUser();
  if (!other) SKIP_UNLESS_CI("no second user (not root, or useradd failed)");
  for (const Options& options : {kMoveNoLog, kCopyNoLog}) {
    SCOPED_TRACE(options.moveMethod);
    ASSERT_EQ(testing::RunAs(*other,
                             [&] {
                               return ::mkdir(Shared("Q").c_str(), 0777) == 0 &&
                                              ::chmod(Shared("Q").c_str(), 0777) == 0
                                          ? 0
                                          : 1;
                             }),
              0);
    Write(Shared("quiet.txt"), "secret");
    Write(Shared("zebra.txt"), "mine");
    ASSERT_EQ(Scan(), 2);

    EXPECT_EQ(FlagsOf("quiet.txt"), kPlanIndexNotOwn);
    EXPECT_EQ(FlagsOf("zebra.txt"), 0);
    const PlanMark mark{FlagsOf("quiet.txt"), false};
    EXPECT_EQ(OutcomeOf(mark, options.moveMethod), PlanOutcome::kFails);
    EXPECT_EQ(PlanMarkSentence(mark, options.moveMethod), kIndexFolderNotOwnWords);

    const SortRunOutcome outcome = Run(options);
    EXPECT_EQ(outcome.failures, 1);
    const int32_t quiet = RowOf("quiet.txt");
    ASSERT_TRUE(list.failures.contains(quiet));
    EXPECT_EQ(list.failures.at(quiet).step, FailedStep::kIndexFolderNotOwn);
    EXPECT_EQ(FailureWords(list.failures.at(quiet)).rfind(kIndexFolderNotOwnWords, 0), 0u);
    EXPECT_TRUE(Exists(Shared("quiet.txt")));
    EXPECT_FALSE(Exists(Shared("Q/quiet.txt")));
    EXPECT_TRUE(Exists(Shared("Z/zebra.txt")));

    // As it was, for the other method.
    ASSERT_EQ(::rmdir(Shared("Q").c_str()), 0);
    ASSERT_EQ(::unlink(Shared("Z/zebra.txt").c_str()), 0);
    ASSERT_EQ(::rmdir(Shared("Z").c_str()), 0);
    ASSERT_EQ(::unlink(Shared("quiet.txt").c_str()), 0);
  }
}

// The check is on the folder held open, not on its name: the other user's
// Q/ is opened, then renamed away and a folder of the user's own put at its
// name before the look. A look by name would pass; the file would go into
// the other user's folder through the descriptor.
TEST_F(SharedFolderTest, ASwapAfterTheOpenChangesNothing) {
  const std::optional<OtherUser> other = testing::EnsureOtherUser();
  if (!other) SKIP_UNLESS_CI("no second user (not root, or useradd failed)");
  ASSERT_EQ(testing::RunAs(*other, [&] { return ::mkdir(Shared("Q").c_str(), 0777) == 0 ? 0 : 1; }), 0);
  Write(Shared("quiet.txt"), "secret");
  ASSERT_EQ(Scan(), 1);

  FaultyFileSystem faulty;
  bool swapped = false;
  int opens = 0;
  faulty.BeforeEachCall([&](FsCall kind) {
    if (kind == FsCall::kOpenAt) ++opens;
    // The look at the descriptor opened after the chosen folder's: Q's.
    if (kind != FsCall::kFstat || opens != 2 || swapped) return;
    swapped = true;
    ASSERT_EQ(::rename(Shared("Q").c_str(), Shared("Q-theirs").c_str()), 0);
    ASSERT_EQ(::mkdir(Shared("Q").c_str(), 0755), 0);
  });
  const SortRunOutcome outcome = Run(kMoveNoLog, FileServices(faulty));
  ASSERT_TRUE(swapped);
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(list.failures.at(0).step, FailedStep::kIndexFolderNotOwn);
  EXPECT_TRUE(Exists(Shared("quiet.txt")));
  EXPECT_FALSE(Exists(Shared("Q-theirs/quiet.txt")));
}

// A user (not root) sorting a sticky folder cannot take another user's file
// out of it: the plan marks the row for a direct move, the run fails it
// without making its index folder, and the user's own file goes. Root may
// move it: nothing is marked for root.
TEST_F(SharedFolderTest, AnotherUsersFileInAStickyFolderIsMarkedAndMakesNoFolder) {
  const std::optional<OtherUser> other = testing::EnsureOtherUser();
  if (!other) SKIP_UNLESS_CI("no second user (not root, or useradd failed)");
  Write(Shared("root.txt"), "root's");
  ASSERT_EQ(Scan(), 1);
  EXPECT_EQ(FlagsOf("root.txt"), 0);  // root may move it

  // Bit by bit what the child saw, as its exit status.
  const int seen = testing::RunAs(*other, [&] {
    int failed = 0;
    std::FILE* mine = std::fopen(Shared("mine.txt").c_str(), "w");
    if (mine == nullptr) return 64;
    std::fclose(mine);
    if (Scan() != 2) failed |= 1;
    const PlanMark mark{FlagsOf("root.txt"), false};
    if (mark.flags != kPlanEntryStuck) failed |= 2;
    if (OutcomeOf(mark, kMoveDirectly) != PlanOutcome::kFails) failed |= 4;
    if (FlagsOf("mine.txt") != 0) failed |= 4;
    const SortRunOutcome outcome = Run(kMoveNoLog);
    if (outcome.failures != 1) failed |= 8;
    const int32_t row = RowOf("root.txt");
    if (!list.failures.contains(row) || list.failures.at(row).error != EPERM) failed |= 16;
    // No index folder for the row that could not go.
    if (!Exists(Shared("root.txt")) || Exists(Shared("R"))) failed |= 32;
    if (!Exists(Shared("M/mine.txt"))) failed |= 64;
    return failed;
  });
  EXPECT_EQ(seen, 0);
}

// With copy then delete, a FIFO has no data to copy: marked before Start,
// and its row fails before its index folder is made. Moved directly, it goes.
TEST_F(SharedFolderTest, AFifoIsMarkedForACopyAndMakesNoFolder) {
  ASSERT_EQ(::mkfifo(Shared("pipe").c_str(), 0644), 0);
  ASSERT_EQ(Scan(), 1);
  const PlanMark mark{FlagsOf("pipe"), false};
  EXPECT_EQ(mark.flags, kPlanEntryDevice);
  EXPECT_EQ(OutcomeOf(mark, kCopyThenDelete), PlanOutcome::kFails);
  EXPECT_EQ(OutcomeOf(mark, kMoveDirectly), PlanOutcome::kNone);
  EXPECT_FALSE(PlanMarkSentence(mark, kCopyThenDelete).empty());

  const SortRunOutcome copied = Run(kCopyNoLog);
  EXPECT_EQ(copied.failures, 1);
  EXPECT_EQ(list.failures.at(0).error, EINVAL);
  EXPECT_TRUE(Exists(Shared("pipe")));
  EXPECT_FALSE(Exists(Shared("P")));

  ASSERT_EQ(Scan(), 1);
  EXPECT_EQ(Run(kMoveNoLog).failures, 0);
  EXPECT_TRUE(Exists(Shared("P/pipe")));
}

// An index folder that is a mount point: a direct move cannot cross into
// it, so its rows are marked and fail with that reason; a copy goes.
TEST_F(SharedFolderTest, AnIndexFolderOnAnotherFileSystemIsMarkedForADirectMove) {
  dir.MakeFolder("shared/M");
  if (::mount("tmpfs", Shared("M").c_str(), "tmpfs", 0, "size=64k") != 0)
    SKIP_UNLESS_CI(std::string("cannot mount a tmpfs: ") + std::strerror(errno));
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{Shared("M")};
  Write(Shared("melon.txt"), "m");
  ASSERT_EQ(Scan(), 1);
  const PlanMark mark{FlagsOf("melon.txt"), false};
  EXPECT_EQ(mark.flags, kPlanIndexMounted);
  EXPECT_EQ(OutcomeOf(mark, kMoveDirectly), PlanOutcome::kFails);
  EXPECT_EQ(OutcomeOf(mark, kCopyThenDelete), PlanOutcome::kNone);

  EXPECT_EQ(Run(kMoveNoLog).failures, 1);
  EXPECT_EQ(list.failures.at(0).error, EXDEV);
  EXPECT_EQ(list.failures.at(0).step, FailedStep::kIndexFolder);
  EXPECT_TRUE(Exists(Shared("melon.txt")));

  ASSERT_EQ(Scan(), 1);
  EXPECT_EQ(Run(kCopyNoLog).failures, 0);
  EXPECT_TRUE(Exists(Shared("M/melon.txt")));
  EXPECT_FALSE(Exists(Shared("melon.txt")));
}

}  // namespace
}  // namespace zentabi
