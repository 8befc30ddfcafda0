// What the run tells the list of each failed row: its errno and the step it
// failed in, for real causes on real folders and for injected ones; the
// failure notice's count; the folder notice once per index folder.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"
#include "run/Texts.h"

namespace zentabi {

// Sits in zentabi itself, not in the unnamed namespace below, because the gmock matchers find it
// by argument-dependent lookup, which looks in the namespace of RowFailure. ElementsAre(Pair(0,
// failure)) would not compile without it.
bool operator==(const RowFailure& a, const RowFailure& b) {
  return a.error == b.error && a.step == b.step;
}

// Found by the same lookup when an expectation fails. The step is printed as its number in the
// FailedStep enumeration.
void PrintTo(const RowFailure& failure, std::ostream* out) {
  *out << "{errno " << failure.error << ", step " << static_cast<int>(failure.step) << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using ::testing::Pair;
using testing::TempDir;

// With both flags off a success leaves no log line and no log is opened, so these tests look at
// the list and the view alone.
constexpr Options kMove{kMoveDirectly, false, false};
constexpr Options kCopy{kCopyThenDelete, false, false};

// The detail text that goes with the closing kSomeMovesFailed message, with the number of failed
// rows between its two halves.
std::string Count(int failures) {
  return texts::kFailedCountBefore + std::to_string(failures) + texts::kFailedCountAfter;
}

// One failing row among good ones: "a" fails, "z" is moved. The folder holds
// both when set up runs; it may change them after the scan.
struct Cause {
  // Also becomes the test's name, once the characters gtest does not take are replaced, so each
  // cause needs its own wording.
  const char* what;
  // Chooses the method, and with it the form of the result: moving directly shows "NG" for a
  // failure, copy then delete shows the errno as a number.
  Options options;
  // Lays the cause down, on disk or in the fault layer, after the scan.
  std::function<void(const TempDir& dir, FaultyFileSystem& faulty, MemoryPlanList& list)> setUp;
  // What the result column shows for "a". The errno and step in failure are told to the list apart
  // from it, so "NG" rows have a precise reason too.
  std::string result;
  RowFailure failure;
};

// Keeps gtest from dumping the raw bytes of the struct when it names the parameter of a failed
// test.
void PrintTo(const Cause& cause, std::ostream* out) {
  *out << cause.what;
}

class SortRunFailureTest : public ::testing::TestWithParam<Cause> {};

// Scans first and lays the cause down afterwards, so the list still describes the folder as it was
// and the run itself has to meet the change. Row 0 is "a" and row 1 is "z"; they have different
// index folders, A and Z, so a fault in one leaves the other alone.
TEST_P(SortRunFailureTest, TheFailedRowIsToldItsErrnoAndStepAndTheOthersNothing) {
  const Cause& cause = GetParam();
  TempDir dir;
  TempDir logDir;
  dir.WriteFile("a", "alpha");
  dir.WriteFile("z", "zeta");
  auto utf8 = MakeCodePageUtf8();
  MemoryPlanList list;
  // Scanned through plain services: the faults belong to the run, and a scan that met them could
  // use them up or list fewer rows.
  ASSERT_EQ(ScanFolder(dir.FolderText(), list, FileServices(), *utf8), 2);
  FaultyFileSystem faulty;
  std::string folder = dir.FolderText();
  cause.setUp(dir, faulty, list);
  MemoryProgressView view;
  const FileServices services(faulty);
  // The log goes to a folder of its own so that it is not one of the files being sorted. The null
  // pointer stands where an abort flag would go.
  SortRunInput input{folder, list.Count(), cause.options, LogPathFor(logDir.Path()), nullptr};

  const SortRunOutcome outcome = RunSort(input, list, view, services, *utf8);

  EXPECT_EQ(outcome.failures, 1);
  EXPECT_THAT(list.Column(kColumnResult), ElementsAre(cause.result, "OK"));
  // One entry, for row 0: a success for "z" must not leave a reason behind.
  EXPECT_THAT(list.failures, ElementsAre(Pair(0, cause.failure)));
  ASSERT_FALSE(view.messages.empty());
  // Only the last message is compared, since a cause such as a failed mkdirat brings its folder
  // notice first.
  EXPECT_EQ(view.messages.back(), texts::kSomeMovesFailed);
  EXPECT_EQ(view.details.back(), Count(1));
}

// Moving directly shows this whatever the cause; the errno is seen in the RowFailure alone.
const std::string kNg = "NG";
// The result text of a row that failed under copy then delete, such as "2" for ENOENT on Linux.
std::string Number(int error) {
  return std::to_string(error);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SortRunFailureTest,
    ::testing::Values(
        Cause{"clash",
              kMove,
              [](const TempDir& dir, FaultyFileSystem&, MemoryPlanList&) {
                // The target name is already taken, and a direct move does not replace, so the
                // rename ends in EEXIST.
                dir.MakeFolder("A");
                dir.WriteFile("A/a", "old");
              },
              kNg,
              {EEXIST, FailedStep::kMove}},
        Cause{"folder clash",
              kMove,
              [](const TempDir& dir, FaultyFileSystem&, MemoryPlanList&) {
                dir.MakeFolder("A");
                dir.MakeFolder("A/a");
                // A folder with something in it cannot be replaced by a rename. The reason told
                // must still be EEXIST, as for a clash between files.
                dir.WriteFile("A/a/kept", "old");
                // The file became a folder since the listing, and meets one.
                std::remove((dir / "a").c_str());
                dir.MakeFolder("a");
              },
              kNg,
              {EEXIST, FailedStep::kMove}},
        Cause{
            "missing since the listing, moving",
            kMove,
            [](const TempDir& dir, FaultyFileSystem&, MemoryPlanList&) { std::remove((dir / "a").c_str()); },
            kNg,
            {ENOENT, FailedStep::kMove}},
        Cause{
            "missing since the listing, copying",
            kCopy,
            [](const TempDir& dir, FaultyFileSystem&, MemoryPlanList&) { std::remove((dir / "a").c_str()); },
            Number(ENOENT),
            {ENOENT, FailedStep::kCopy}},
        Cause{"index folder is a file",
              kCopy,
              [](const TempDir& dir, FaultyFileSystem&, MemoryPlanList&) { dir.WriteFile("A", "file"); },
              Number(ENOTDIR),
              {ENOTDIR, FailedStep::kIndexFolder}},
        Cause{"index folder is a link to a folder",
              kMove,
              [](const TempDir& dir, FaultyFileSystem&, MemoryPlanList&) {
                // The link leads to a real folder, so a check that followed links would accept it.
                // ENOTDIR shows that A itself must be a folder.
                dir.MakeFolder("elsewhere");
                dir.MakeLink("A", "elsewhere");
              },
              kNg,
              {ENOTDIR, FailedStep::kIndexFolder}},
        Cause{"index folder refused",
              kCopy,
              [](const TempDir&, FaultyFileSystem&, MemoryPlanList& list) { list.rows[0][1] = ".."; },
              Number(EINVAL),
              {EINVAL, FailedStep::kIndexFolder}},
        Cause{"read-only source folder",
              kMove,
              [](const TempDir&, FaultyFileSystem& faulty, MemoryPlanList&) {
                // The predicate is given the target's name inside the index folder, "a" and not
                // "A/a". The rename of "z" does not match and goes through.
                faulty.FailWhere(
                    FsCall::kRenameAt2, [](const std::string& to) { return to == "a"; }, EACCES);
              },
              kNg,
              {EACCES, FailedStep::kMove}},
        Cause{"read-only file system",
              kMove,
              [](const TempDir&, FaultyFileSystem& faulty, MemoryPlanList&) {
                // Only the making of A is refused. Z can still be made, which lets the second row
                // end in "OK".
                faulty.FailWhere(
                    FsCall::kMkdirAt, [](const std::string& path) { return path == "A"; }, EROFS);
              },
              kNg,
              {EROFS, FailedStep::kIndexFolder}},
        Cause{"disk full while copying",
              kCopy,
              [](const TempDir&, FaultyFileSystem& faulty, MemoryPlanList&) {
                // Calls are counted from 1 and rows are copied in order, so this hits the copy of
                // "a". No earlier source is waiting for its delete then, so there is no room to
                // win back and the row fails without a second try.
                faulty.FailNth(FsCall::kCopyFileRange, 1, ENOSPC);
              },
              Number(ENOSPC),
              {ENOSPC, FailedStep::kCopy}},
        Cause{"source cannot be deleted after its copy",
              kCopy,
              [](const TempDir&, FaultyFileSystem& faulty, MemoryPlanList&) {
                // Matches the source by its name in the chosen folder. The copy is already in
                // place by then, so the failed step is the delete and not the copy.
                faulty.FailWhere(
                    FsCall::kUnlinkAt, [](const std::string& path) { return path == "a"; }, EPERM);
              },
              Number(EPERM),
              {EPERM, FailedStep::kDelete}},
        Cause{"source changed after its copy",
              kCopy,
              [](const TempDir& dir, FaultyFileSystem&, MemoryPlanList& list) {
                // Changed while the run reads the next row, before the copy's source is let go.
                list.onRead = [&dir, &list](int32_t row, int column) {
                  // Reading the name of row 1 is the sign that row 0 has been copied while its
                  // source still waits to be deleted. A change made here must stop that delete, or
                  // the new text would be lost with the source.
                  if (row == 1 && column == kColumnName) {
                    dir.WriteFile("a", "alpha, changed");
                    list.onRead = nullptr;
                  }
                };
              },
              Number(EBUSY),
              {EBUSY, FailedStep::kDelete}}),
    [](const ::testing::TestParamInfo<Cause>& param) {
      // gtest takes only letters, digits and underscores in a parameter name, so every other
      // character becomes an underscore: "disk full while copying" gives disk_full_while_copying,
      // and a comma followed by a space gives two underscores.
      std::string name;
      for (const char* c = param.param.what; *c != '\0'; ++c) name += std::isalnum(*c) ? *c : '_';
      return name;
    });

// Runs the same one-row list twice: first with the log itself as the row, then with a folder that
// does not exist. Both are told as steps of their own, not as a failed move or copy.
TEST(SortRunFailure, TheRunsOwnLogAndAMissingFolderHaveTheirOwnStep) {
  for (const Options& options : {kMove, kCopy}) {
    SCOPED_TRACE(options.moveMethod);
    TempDir start;
    start.WriteFile("Zentabi.log", "an earlier run\r\n");
    auto utf8 = MakeCodePageUtf8();
    MemoryPlanList list;
    // The scan is not told the log's path, so it lists Zentabi.log as an ordinary file and leaves
    // it to the run to refuse it.
    ASSERT_EQ(ScanFolder(start.FolderText(), list, FileServices(), *utf8), 1);
    MemoryProgressView view;
    SortRunInput input{start.FolderText(), list.Count(), options, LogPathFor(start.Path()), nullptr};
    RunSort(input, list, view, FileServices(), *utf8);
    EXPECT_THAT(list.failures, ElementsAre(Pair(0, RowFailure{EBUSY, FailedStep::kRunLog})));

    // The row stays in the list; only its reason is dropped, so that the next expectation sees
    // what the second run told.
    list.failures.clear();
    // The log path is unchanged, yet the expected reason is now the folder's ENOENT: the folder
    // that cannot be opened counts before the row's own name.
    input.folder = start / "gone/";
    RunSort(input, list, view, FileServices(), *utf8);
    EXPECT_THAT(list.failures, ElementsAre(Pair(0, RowFailure{ENOENT, FailedStep::kFolder})));
  }
}

// Started from the index folder Z, whose Zentabi.log is the live log: the
// user's own Zentabi.log in the chosen folder is listed, and its copy never
// takes the live log's place.
TEST(SortRunFailure, ACopyNeverReplacesTheLiveLog) {
  TempDir dir;
  dir.MakeFolder("Z");
  dir.WriteFile("Z/Zentabi.log", "");
  dir.WriteFile("Zentabi.log", "the user's own");
  auto utf8 = MakeCodePageUtf8();
  const std::string logPath = LogPathFor(dir / "Z");
  MemoryPlanList list;
  // Given logPath, the scan leaves out that one file and not everything of its name, so the user's
  // file is listed. Its index folder is Z, which makes the live log the target of its copy.
  ASSERT_EQ(ScanFolder(dir.FolderText(), list, FileServices(), *utf8, logPath), 1);
  // The inode is noted because the contents cannot settle the question: the run may write its
  // failure line to the live log.
  struct stat before {};
  ASSERT_EQ(::lstat((dir / "Z/Zentabi.log").c_str(), &before), 0);
  MemoryProgressView view;
  SortRunInput input{dir.FolderText(), list.Count(), kCopy, logPath, nullptr};
  RunSort(input, list, view, FileServices(), *utf8);

  EXPECT_THAT(list.failures, ElementsAre(Pair(0, RowFailure{EBUSY, FailedStep::kRunLog})));
  EXPECT_EQ(dir.ReadFile("Zentabi.log"), "the user's own");
  struct stat after {};
  ASSERT_EQ(::lstat((dir / "Z/Zentabi.log").c_str(), &after), 0);
  // A copy is put in place by renaming a temporary file, which would give this name another inode.
  // The same inode means that the log is still the same file.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(SortRunFailure, ANewScanForgetsTheReasons) {
  MemoryPlanList list;
  list.Add("a", "A");
  // Puts a reason in by hand; no run is needed to show that clearing the rows clears it too. A
  // reason left behind would be read as belonging to row 0 of the next scan.
  list.SetFailure(0, "NG", RowFailure{EEXIST, FailedStep::kMove});
  list.RemoveAllRows();
  EXPECT_THAT(list.failures, IsEmpty());
}

// Where no folder can be made, each index folder is told of once, even when
// its name comes back after others; every row is still tried and fails.
TEST(SortRunFailure, TheFolderNoticeComesOncePerIndexFolder) {
  for (const Options& options : {kMove, kCopy}) {
    SCOPED_TRACE(options.moveMethod);
    TempDir dir;
    TempDir logDir;
    MemoryPlanList list;
    // Added by hand to fix the order A A B B B C C A. The last row returns to A after two other
    // folders, which would bring a second notice for A if only the previous folder were
    // remembered.
    const std::vector<std::pair<std::string, std::string>> rows = {{"a1", "A"}, {"a2", "A"}, {"b1", "B"},
                                                                   {"b2", "B"}, {"b3", "B"}, {"c1", "C"},
                                                                   {"c2", "C"}, {"a3", "A"}};
    for (const auto& [name, index] : rows) {
      dir.WriteFile(name, name);
      list.Add(name, index);
    }
    FaultyFileSystem faulty;
    // Refuses every index folder, whatever its name.
    faulty.FailWhere(
        FsCall::kMkdirAt, [](const std::string&) { return true; }, EACCES);
    MemoryProgressView view;
    auto utf8 = MakeCodePageUtf8();
    SortRunInput input{dir.FolderText(), list.Count(), options, LogPathFor(logDir.Path()), nullptr};

    const SortRunOutcome outcome = RunSort(input, list, view, FileServices(faulty), *utf8);

    EXPECT_EQ(outcome.failures, 8);
    EXPECT_EQ(faulty.Calls(FsCall::kMkdirAt), 8);  // every row was tried
    // Eight refused mkdirat calls give three notices, one each for A, B and C, and then the
    // closing message. The notice is held back for a known folder; the attempt to make it is not.
    EXPECT_THAT(view.messages, ElementsAre(texts::kFolderCreateFailed, texts::kFolderCreateFailed,
                                           texts::kFolderCreateFailed, texts::kSomeMovesFailed));
    // The folder notices carry no detail; the count of 8 belongs to the closing message.
    EXPECT_THAT(view.details, ElementsAre("", "", "", Count(8)));
    ASSERT_EQ(list.failures.size(), 8u);
    for (const auto& [row, failure] : list.failures) {
      EXPECT_EQ(failure, (RowFailure{EACCES, FailedStep::kIndexFolder})) << row;
    }
    // Every source is still in the chosen folder and no index folder has appeared beside them.
    EXPECT_THAT(dir.List(), ElementsAre("a1", "a2", "a3", "b1", "b2", "b3", "c1", "c2"));
  }
}

}  // namespace
}  // namespace zentabi
