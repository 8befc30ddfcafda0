// The order in which copy then delete makes each move durable, as the calls
// reach the file system, whatever file system lies underneath; and how it
// makes room on a nearly full disk.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "MemoryViews.h"
#include "RecordingFileSystem.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "files/TemporaryCopyName.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"

namespace zentabi {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::RecordingFileSystem;
using testing::TempDir;

constexpr Options kCopyNoLog{kCopyThenDelete, false, false};

// The calls that decide what survives a power loss.
const std::initializer_list<FsCall> kDurableSteps = {FsCall::kMkdirAt, FsCall::kFsync, FsCall::kRenameAt2,
                                                     FsCall::kUnlinkAt};

// Sorts folder (ending in "/") with copy then delete through fs; the log
// goes to logDir.
SortRunOutcome CopyThenDelete(const std::string& folder, FileSystem& fs, MemoryPlanList& list,
                              const TempDir& logDir) {
  auto utf8 = MakeCodePageUtf8();
  const FileServices services(fs);
  if (list.rows.empty()) ScanFolder(folder, list, FileServices(), *utf8);
  MemoryProgressView view;
  SortRunInput input{folder, list.Count(), kCopyNoLog, LogPathFor(logDir.Path()), nullptr};
  return RunSort(input, list, view, services, *utf8);
}

TEST(SortRunOrder, NoSourceGoesBeforeItsCopyItsIndexFolderAndTheFolderOfANewIndexFolderAreFlushed) {
  TempDir dir;
  TempDir logDir;
  for (const char* name : {"a1", "a2", "b", "c"}) dir.WriteFile(name, name);
  dir.MakeFolder("B");  // left by an earlier run
  RecordingFileSystem fs(dir.Path());
  MemoryPlanList list;

  SortRunOutcome outcome = CopyThenDelete(dir.FolderText(), fs, list, logDir);

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_THAT(list.Column(2), ElementsAre("OK", "OK", "OK", "OK"));
  // The chosen folder is flushed once after the index folders made since its
  // last flush, before the first source that needs it goes. An index folder is
  // made before the rows of the one before it are finished, so the flush for
  // A's sources also holds C, made before B's.
  // clang-format off
  EXPECT_THAT(fs.Trace(kDurableSteps), ElementsAre(
      "mkdirat A", "fsync A/<tmp>", "renameat2 A/<tmp> A/a1",
      "mkdirat A", "fsync A/<tmp>", "renameat2 A/<tmp> A/a2",
      "mkdirat B",
      "fsync A", "fsync .", "unlinkat a1", "unlinkat a2",
      "fsync B/<tmp>", "renameat2 B/<tmp> B/b",
      "mkdirat C",
      "fsync B", "fsync .", "unlinkat b",
      "fsync C/<tmp>", "renameat2 C/<tmp> C/c",
      "fsync C", "unlinkat c"));
  // clang-format on
}

TEST(SortRunOrder, IndexFoldersThatExistCostNoFlushOfTheChosenFolder) {
  TempDir dir;
  TempDir logDir;
  dir.WriteFile("a", "a");
  dir.MakeFolder("A");
  RecordingFileSystem fs(dir.Path());
  MemoryPlanList list;

  CopyThenDelete(dir.FolderText(), fs, list, logDir);

  EXPECT_THAT(fs.Trace(kDurableSteps),
              ElementsAre("mkdirat A", "fsync A/<tmp>", "renameat2 A/<tmp> A/a", "fsync A", "unlinkat a"));
}

TEST(SortRunOrder, AChosenFolderThatCannotBeFlushedKeepsTheSourcesOfItsNewIndexFolder) {
  TempDir dir;
  TempDir logDir;
  dir.WriteFile("a1", "a1");
  dir.WriteFile("a2", "a2");
  RecordingFileSystem fs(dir.Path());
  // Two copies, folder A, then the chosen folder.
  fs.FailNth(FsCall::kFsync, 4, EIO);
  MemoryPlanList list;

  SortRunOutcome outcome = CopyThenDelete(dir.FolderText(), fs, list, logDir);

  EXPECT_EQ(outcome.failures, 2);
  EXPECT_THAT(list.Column(2), ElementsAre(std::to_string(EIO), std::to_string(EIO)));
  for (const char* name : {"a1", "a2"}) {
    EXPECT_EQ(dir.ReadFile(name), name);
    EXPECT_EQ(dir.ReadFile(std::string("A/") + name), name);
  }
  EXPECT_THAT(fs.Trace({FsCall::kUnlinkAt}), ::testing::IsEmpty());
}

void WriteBytes(const std::string& path, size_t size) {
  const std::string bytes(size, 'x');
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// One by one, each source goes before the next copy is made, so three files
// of 100 KB fit where 212 KB are free; the copies waiting for their deletes
// must not take that room away.
TEST(SortRunRoom, ACopyOutOfRoomFinishesTheWaitingDeletesAndIsTriedOnceMore) {
  testing::SmallTmpfs disk(size_t{512} << 10);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  for (const char* name : {"a1", "a2", "a3"}) WriteBytes(disk / name, size_t{100} << 10);
  TempDir logDir;
  RecordingFileSystem fs(disk.Path());
  MemoryPlanList list;

  SortRunOutcome outcome = CopyThenDelete(disk.Path() + "/", fs, list, logDir);

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_THAT(list.Column(2), ElementsAre("OK", "OK", "OK"));
  // clang-format off
  EXPECT_THAT(fs.Trace(kDurableSteps), ElementsAre(
      "mkdirat A", "fsync A/<tmp>", "renameat2 A/<tmp> A/a1",
      "mkdirat A", "fsync A/<tmp>", "renameat2 A/<tmp> A/a2",
      "mkdirat A", "unlinkat A/<tmp>",  // the third copy, cut short
      "fsync A", "fsync .", "unlinkat a1", "unlinkat a2",
      "fsync A/<tmp>", "renameat2 A/<tmp> A/a3",
      "fsync A", "unlinkat a3"));
  // clang-format on
}

struct RoomCase {
  const char* label;
  int error;
  int firstFailingCopy;  // counted from 1
  bool failsForGood;     // every copy from then on fails, not just that one
  std::vector<std::string> results;
  int tempFiles;  // temporary files made: one per try
};

class SortRunRoomFaults : public ::testing::TestWithParam<RoomCase> {};

TEST_P(SortRunRoomFaults, OnlyLackOfRoomWithDeletesWaitingIsTriedOnceMore) {
  const RoomCase& c = GetParam();
  TempDir dir;
  TempDir logDir;
  for (const char* name : {"a1", "a2", "a3"}) dir.WriteFile(name, name);
  RecordingFileSystem fs(dir.Path());
  fs.FailWhere(
      FsCall::kOpenAt,
      [&c, copies = 0](const std::string& path) mutable {
        if (!IsTemporaryCopyName(path)) return false;
        ++copies;
        return c.failsForGood ? copies >= c.firstFailingCopy : copies == c.firstFailingCopy;
      },
      c.error);
  MemoryPlanList list;

  CopyThenDelete(dir.FolderText(), fs, list, logDir);

  EXPECT_THAT(list.Column(2), ElementsAreArray(c.results));
  const std::vector<std::string> opens = fs.Trace({FsCall::kOpenAt});
  EXPECT_EQ(std::count(opens.begin(), opens.end(), "openat A/<tmp>"), c.tempFiles);
  for (size_t row = 0; row < c.results.size(); ++row) {
    const std::string name = list.rows[row][0];
    EXPECT_EQ(dir.Exists(name), c.results[row] != "OK") << name;
    EXPECT_EQ(dir.Exists("A/" + name), c.results[row] == "OK") << name;
  }
  EXPECT_THAT(dir.List("A").size(), std::count(c.results.begin(), c.results.end(), "OK"));
}

const std::string kNoSpace = std::to_string(ENOSPC);

INSTANTIATE_TEST_SUITE_P(
    Cases, SortRunRoomFaults,
    ::testing::Values(RoomCase{"noSpaceOnce", ENOSPC, 3, false, {"OK", "OK", "OK"}, 4},
                      RoomCase{"quotaOnce", EDQUOT, 3, false, {"OK", "OK", "OK"}, 4},
                      RoomCase{"noSpaceForGood", ENOSPC, 3, true, {"OK", "OK", kNoSpace}, 4},
                      RoomCase{"noSpaceNothingWaiting", ENOSPC, 1, false, {kNoSpace, "OK", "OK"}, 3},
                      RoomCase{"otherError", EIO, 3, false, {"OK", "OK", std::to_string(EIO)}, 3}),
    [](const auto& param) { return std::string(param.param.label); });

// An abort is seen between chunks of a large file's data, by the kernel's copy
// and by plain reads and writes alike: the copy stops there, its temporary
// file goes, the source and the file it would have replaced stay as they
// were, and its row is left untold like the rows after it.
class AbortMidCopy : public ::testing::TestWithParam<bool> {};

TEST_P(AbortMidCopy, StopsBetweenChunksAndLeavesBothFilesAsTheyWere) {
  const bool kernelCopy = GetParam();
  TempDir dir;
  TempDir logDir;
  const std::string big(size_t{3} << 20, 'x');
  dir.WriteFile("a", "a");
  dir.WriteFile("b", big);
  dir.MakeFolder("B");
  dir.WriteFile("B/b", "old");
  dir.WriteFile("c", "c");
  RecordingFileSystem fs(dir.Path());
  if (!kernelCopy)
    fs.FailWhere(
        FsCall::kCopyFileRange, [](const std::string&) { return true; }, EXDEV);
  std::atomic<int16_t> abort{0};
  fs.onCall = [&](const std::string& line) {
    if (line.starts_with(kernelCopy ? "copy_file_range b " : "read b")) abort = 1;
  };
  auto utf8 = MakeCodePageUtf8();
  MemoryPlanList list;
  ScanFolder(dir.FolderText(), list, FileServices(), *utf8);
  MemoryProgressView view;
  SortRunInput input{dir.FolderText(), list.Count(), Options{kCopyThenDelete, true, false},
                     LogPathFor(logDir.Path()), &abort};

  const SortRunOutcome outcome = RunSort(input, list, view, FileServices(fs), *utf8);

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_THAT(list.Column(2), ElementsAre("OK", "", ""));
  EXPECT_EQ(dir.ReadFile("A/a"), "a");
  EXPECT_EQ(dir.ReadFile("b"), big);
  EXPECT_EQ(dir.ReadFile("B/b"), "old");
  EXPECT_THAT(dir.List("B"), ElementsAre("b"));  // no temporary file left
  EXPECT_TRUE(dir.Exists("c"));
  EXPECT_FALSE(dir.Exists("C"));
  EXPECT_EQ(logDir.ReadFile("Zentabi.log").find("b\t"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(SortRunOrder, AbortMidCopy, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "kernelCopy" : "readAndWrite"; });

}  // namespace
}  // namespace zentabi
