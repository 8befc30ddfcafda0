// A step of the run that throws (memory running out in a file-system call or
// a list read, or any other exception) fails its own row, as its method fails,
// with the errno the exception stands for; every other row goes on as usual
// and the run returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "MemoryViews.h"
#include "RecordingFileSystem.h"
#include "TempDir.h"
#include "log/LogTexts.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"
#include "run/Texts.h"

namespace zentabi {
namespace {

using ::testing::ElementsAreArray;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::RecordingFileSystem;
using testing::TempDir;

// Drives the sort run over three small files with one planned fault, then compares everything the
// run leaves behind. A case names a call or list read by its text and which occurrence of it
// throws; one shared counter, fed by both the recording file system and the list, decides when.
// The test scans first, installs the hooks next, runs once, and then checks the Result cells, the
// counts, the message, the log and the files on disk against the case's per-row expectations.
constexpr Options kMove{kMoveDirectly, true, true};
constexpr Options kCopy{kCopyThenDelete, true, true};

// bad_alloc carries no errno of its own; the copy cases expect its row to show ENOMEM.
[[noreturn]] void ThrowNoMemory() {
  throw std::bad_alloc();
}
// The errc code holds EIO as its value, so the copy case can check that an exception's own errno
// reaches the Result cell.
[[noreturn]] void ThrowInputOutput() {
  throw std::system_error(std::make_error_code(std::errc::io_error));
}
// An exception with no error code at all; the copy case expects ECANCELED in its row.
[[noreturn]] void ThrowOther() {
  throw std::runtime_error("unexpected");
}

struct ThrowCase {
  // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* label;
  Options options;
  // The file-system call (as RecordingFileSystem writes it) or "read <row>"
  // (a list read of that row) whose nth occurrence throws.
  std::string at;
  // Counted from 1, over the calls whose text equals at.
  int nth;
  void (*thrower)();
  // Rows a1, a2 and b, each logged in row order.
  std::vector<std::string> results;
  std::vector<const char*> logged;
  // Kept apart from copyMade because a throw can fall between copy and delete: a failed delete
  // leaves both true for its row.
  std::vector<bool> sourceKept;
  std::vector<bool> copyMade;

  // GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
  // as raw bytes.
  friend void PrintTo(const ThrowCase& c, std::ostream* out) { *out << c.label; }
};

class SortRunThrows : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(SortRunThrows, TheRowThatThrowsFailsWithItsReasonAndTheRunGoesOn) {
  const ThrowCase& c = GetParam();
  TempDir dir;
  TempDir logDir;
  // Two names share index folder A and one goes to B, so a fault in A can be told from its effect
  // on B. The per-row vectors of a case follow this order.
  const std::vector<std::string> names = {"a1", "a2", "b"};
  for (const std::string& name : names) dir.WriteFile(name, name);
  auto utf8 = MakeCodePageUtf8();
  MemoryPlanList list;
  // Scanned with plain file services, before the hooks exist, so the scan's own calls never count
  // towards nth.
  ASSERT_EQ(ScanFolder(dir.FolderText(), list, FileServices(), *utf8), 3);
  RecordingFileSystem fs(dir.Path());
  int seen = 0;
  auto throwOnce = [&](const std::string& at) {
    // The counter moves only on a matching text, and equals nth just once: with nth 2, the first
    // "fsync A/<tmp>" passes, the second throws and a third would pass.
    if (at == c.at && ++seen == c.nth) c.thrower();
  };
  fs.onCall = throwOnce;
  list.onRead = [&](int32_t row, int) { throwOnce("read " + std::to_string(row)); };
  MemoryProgressView view;
  const FileServices services(fs);
  SortRunInput input{dir.FolderText(), list.Count(), c.options, LogPathFor(logDir.Path()), nullptr};

  // Declared outside the assertion, whose statement runs in a scope of its own, so the checks
  // below can read it.
  SortRunOutcome outcome;
  ASSERT_NO_THROW(outcome = RunSort(input, list, view, services, *utf8));

  // Guards against a case that proves nothing: if the call's text changed, the fault would never
  // fire. Later matches may push the count past nth.
  EXPECT_GE(seen, c.nth);
  EXPECT_THAT(list.Column(2), ElementsAreArray(c.results));
  // Both counts come from the expected cells: two ENOMEM cells and one "OK" mean 2 failures and 1
  // moved. A cell other than "OK" is a failure, whether "NG" or an errno.
  EXPECT_EQ(outcome.failures, std::count_if(c.results.begin(), c.results.end(),
                                            [](const std::string& result) { return result != "OK"; }));
  EXPECT_EQ(outcome.moved, std::count(c.results.begin(), c.results.end(), "OK"));
  // One message for the whole run, even where two rows fail.
  EXPECT_THAT(view.messages, ::testing::ElementsAre(texts::kSomeMovesFailed));
  EXPECT_EQ(view.opened.size(), 1u);
  // The log is compared whole, so an extra, missing or reordered line fails too.
  std::string expectedLog = dir.FolderText() + "\r\n";
  for (size_t row = 0; row < names.size(); ++row) {
    // A row whose name could not be read is logged without it.
    const bool unread = c.at == "read " + std::to_string(row);
    expectedLog += std::string(texts::kLogName) + (unread ? "" : names[row]) + "\t" + texts::kLogFolder +
                   (unread ? "" : list.rows[row][1]) + "\t" + c.logged[row] + "\r\n";
  }
  EXPECT_EQ(logDir.ReadFile("Zentabi.log"), expectedLog);
  for (size_t row = 0; row < names.size(); ++row) {
    EXPECT_EQ(dir.Exists(names[row]), c.sourceKept[row]) << names[row];
    // The row's second cell is its index folder, so a2 is looked for at "A/a2".
    EXPECT_EQ(dir.Exists(list.rows[row][1] + "/" + names[row]), c.copyMade[row]) << names[row];
  }
  // No temporary file is left behind in any index folder.
  for (const char* folder : {"A", "B"}) {
    // A folder may never have been made when its only row threw, as b's does in B.
    if (!dir.Exists(folder)) continue;
    for (const std::string& name : dir.List(folder)) {
      EXPECT_TRUE(name == "a1" || name == "a2" || name == "b") << name;
    }
  }
}

// The copy method's failed rows show the errno as decimal text, while the move cases show "NG".
const std::string kNoMemory = std::to_string(ENOMEM);

// The fault's place decides how many rows it takes: one on a single file's call or read fails that
// row alone, while one on "fsync A" fails a1 and a2 together and leaves b, in B, to finish.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortRunThrows,
    ::testing::Values(ThrowCase{"moveThrowsInTheRename",
                                kMove,
                                "renameat2 a2 A/a2",
                                1,
                                ThrowNoMemory,
                                {"OK", "NG", "OK"},
                                {texts::kLogMoved, texts::kLogMoveFailed, texts::kLogMoved},
                                {false, true, false},
                                {true, false, true}},
                      ThrowCase{"moveThrowsReadingTheList",
                                kMove,
                                "read 1",
                                1,
                                ThrowNoMemory,
                                {"OK", "NG", "OK"},
                                {texts::kLogMoved, texts::kLogMoveFailed, texts::kLogMoved},
                                {false, true, false},
                                {true, false, true}},
                      // a1 waits for its delete while a2 throws: a1 is told first.
                      ThrowCase{"copyThrowsWhileAnotherWaits",
                                kCopy,
                                "fsync A/<tmp>",
                                2,
                                ThrowNoMemory,
                                {"OK", kNoMemory, "OK"},
                                {texts::kLogMoved, texts::kLogCopyFailed, texts::kLogMoved},
                                {false, true, false},
                                {true, false, true}},
                      ThrowCase{"copyThrowsAnErrnoOfItsOwn",
                                kCopy,
                                "renameat2 B/<tmp> B/b",
                                1,
                                ThrowInputOutput,
                                {"OK", "OK", std::to_string(EIO)},
                                {texts::kLogMoved, texts::kLogMoved, texts::kLogCopyFailed},
                                {false, false, true},
                                {true, true, false}},
                      ThrowCase{"copyThrowsSomethingElse",
                                kCopy,
                                "read 2",
                                1,
                                ThrowOther,
                                {"OK", "OK", std::to_string(ECANCELED)},
                                {texts::kLogMoved, texts::kLogMoved, texts::kLogCopyFailed},
                                {false, false, true},
                                {true, true, false}},
                      // Deleting a waiting source throws: its copy stays beside it.
                      ThrowCase{"aWaitingDeleteThrows",
                                kCopy,
                                "unlinkat a1",
                                1,
                                ThrowNoMemory,
                                {kNoMemory, "OK", "OK"},
                                {texts::kLogDeleteFailed, texts::kLogMoved, texts::kLogMoved},
                                {true, false, false},
                                {true, true, true}},
                      // The flush the waiting deletes depend on throws: every one of them stays.
                      ThrowCase{"theFlushBeforeTheDeletesThrows",
                                kCopy,
                                "fsync A",
                                1,
                                ThrowNoMemory,
                                {kNoMemory, kNoMemory, "OK"},
                                {texts::kLogDeleteFailed, texts::kLogDeleteFailed, texts::kLogMoved},
                                {true, true, false},
                                {true, true, true}}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace zentabi
