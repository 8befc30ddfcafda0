/*
 * Drives whole sorting runs over real temporary folders and checks what they leave behind: the
 * files, the result column, the log and what the view was shown. Most tests scan a folder into a
 * list and hand that same list to RunSort, so the scan, or rows added by hand, must come before
 * the run. The log normally goes to a second folder, which keeps it out of the files being sorted.
 * Tests that need a failing call wrap a FaultyFileSystem in FileServices of their own and give it
 * to the run alone, after a scan through the plain services. A failed row reads "NG" when moving
 * directly and the errno as a number under copy then delete.
 */
#include "run/SortRun.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "files/ErrorWords.h"
#include "log/LogTexts.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "run/Texts.h"

namespace zentabi {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::TempDir;

// The flags decide about the log: kMove and kCopy write the header and a line for each row and
// open the log at the end. The NoLog pair write lines for failures alone, without a header, and
// open nothing.
constexpr Options kMove{kMoveDirectly, true, true};
constexpr Options kMoveNoLog{kMoveDirectly, false, false};
constexpr Options kCopy{kCopyThenDelete, true, true};
constexpr Options kCopyNoLog{kCopyThenDelete, false, false};

// Builds one expected log line: the name and the folder, each after its label, then the outcome,
// parted by tabs and ended by CR LF. The labels are in UTF-8, so a run in another code page needs
// its own expected text.
std::string Line(const std::string& name, const std::string& folder, const char* outcome) {
  return std::string(texts::kLogName) + name + "\t" + texts::kLogFolder + folder + "\t" + outcome + "\r\n";
}

// Holds what a scan and a run share. gtest makes a new fixture for each test, but list, view and
// abort carry over between two runs inside one test.
class SortRunTest : public ::testing::Test {
 protected:
  // Uses the plain services and passes no log path, so a Zentabi.log in the folder would be listed
  // like other files.
  int32_t Scan() { return ScanFolder(dir.FolderText(), list, services, *utf8); }

  // Sorts folderText if a test has set it, otherwise dir. The services given here serve the run
  // only, which is how faults are kept away from Scan().
  SortRunOutcome Run(const Options& options, const FileServices& with) {
    SortRunInput input{folderText.empty() ? dir.FolderText() : folderText, list.Count(), options, LogPath(),
                       &abort};
    return RunSort(input, list, view, with, *utf8);
  }
  SortRunOutcome Run(const Options& options) { return Run(options, services); }

  std::string LogPath() const { return LogPathFor(logDir.Path()); }
  std::string Log() const { return logDir.Exists("Zentabi.log") ? logDir.ReadFile("Zentabi.log") : "<none>"; }

  TempDir dir;
  TempDir logDir;
  // Empty means dir. A test that sets it ends it in "/", as the folder texts here do.
  std::string folderText;
  FileServices services;
  MemoryPlanList list;
  MemoryProgressView view;
  // The run is given its address and looks at it while working; the tests set it to 1 to stop,
  // either before the run or from a callback.
  std::atomic<int16_t> abort{0};
  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
};

TEST_F(SortRunTest, MovesEveryFileIntoItsIndexFolderLogsAndOpensTheLog) {
  dir.WriteFile("a.jpg", "alpha");
  dir.WriteFile("b.jpg", "beta");
  // The index is the first character, ソ, which takes three bytes in UTF-8; cutting after the first
  // byte would give a broken folder name.
  dir.WriteFile("ソフト.txt", "soft");
  ASSERT_EQ(Scan(), 3);

  SortRunOutcome outcome = Run(kMove);

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_THAT(list.Column(2), ElementsAre("OK", "OK", "OK"));
  EXPECT_THAT(dir.List(), ElementsAre("A", "B", "ソ"));
  EXPECT_EQ(dir.ReadFile("A/a.jpg"), "alpha");
  EXPECT_EQ(dir.ReadFile("B/b.jpg"), "beta");
  EXPECT_EQ(dir.ReadFile("ソ/ソフト.txt"), "soft");
  // The bar shows the files moved before each success: three rows end one short.
  EXPECT_THAT(view.positions, ElementsAre(0, 1, 2));
  EXPECT_EQ(view.label, "ソフト.txt");
  EXPECT_THAT(view.messages, IsEmpty());
  EXPECT_THAT(view.opened, ElementsAre(LogPath()));
  // The header is the folder text on a line of its own, followed by the rows in list order.
  EXPECT_EQ(Log(), dir.FolderText() + "\r\n" + Line("a.jpg", "A", texts::kLogMoved) +
                       Line("b.jpg", "B", texts::kLogMoved) + Line("ソフト.txt", "ソ", texts::kLogMoved));
}

TEST_F(SortRunTest, MovingDirectlyNeverReplacesEvenAFileThatAppearedAfterTheScan) {
  dir.WriteFile("a.jpg", "new");
  dir.WriteFile("b.jpg", "b");
  ASSERT_EQ(Scan(), 2);
  // Made after the scan, so the list knows nothing of the clash and only the move itself can
  // notice it.
  dir.MakeFolder("A");
  dir.WriteFile("A/a.jpg", "old");

  SortRunOutcome outcome = Run(kMoveNoLog);

  EXPECT_EQ(outcome.failures, 1);
  EXPECT_THAT(list.Column(2), ElementsAre("NG", "OK"));
  EXPECT_EQ(dir.ReadFile("a.jpg"), "new");
  EXPECT_EQ(dir.ReadFile("A/a.jpg"), "old");
  // Failures are logged with save log off; successes are not; nothing is opened.
  EXPECT_EQ(Log(), Line("a.jpg", "A", texts::kLogMoveFailed));
  EXPECT_THAT(view.messages, ElementsAre(texts::kSomeMovesFailed));
  EXPECT_THAT(view.opened, IsEmpty());
  // The failed first row adds no position and does not count as moved, so the success of the
  // second row still shows 0.
  EXPECT_THAT(view.positions, ElementsAre(0));
}

TEST_F(SortRunTest, CopyThenDeleteOverwritesAnOldFileAndLinksStayLinks) {
  dir.WriteFile("a.jpg", "new");
  dir.MakeFolder("A");
  // Longer than the new text on purpose: a copy written over it without cutting it short would
  // leave old bytes at the end.
  dir.WriteFile("A/a.jpg", "old and longer");
  dir.WriteFile("target", "t");
  dir.MakeLink("link", "target");
  // The two files and the link are listed; the folder A is not.
  ASSERT_EQ(Scan(), 3);

  SortRunOutcome outcome = Run(kCopy);

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_THAT(list.Column(2), ElementsAre("OK", "OK", "OK"));
  EXPECT_EQ(dir.ReadFile("A/a.jpg"), "new");
  EXPECT_FALSE(dir.Exists("a.jpg"));
  EXPECT_THAT(dir.List("A"), ElementsAre("a.jpg"));  // no temporary file left
  // readlink adds no terminating zero, so the array starts zeroed and its last byte is kept out of
  // the call. The link's text is compared and not followed: from inside L, "target" leads nowhere.
  char target[64] = {};
  ASSERT_GT(readlink((dir / "L/link").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "target");
  EXPECT_EQ(dir.ReadFile("T/target"), "t");
}

// A 1 GiB file holding 1 MiB of data is copied as 1 MiB: its hole stays one.
TEST_F(SortRunTest, CopyThenDeleteKeepsASparseFileSparse) {
  constexpr off_t kGiB = off_t{1} << 30;
  const std::string data(size_t{1} << 20, 'd');
  const int fd = ::open((dir / "sparse.img").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Sets the length to 1 GiB without writing anything, so the whole file is a hole until the next
  // call puts 1 MiB of data in its middle.
  ASSERT_EQ(::ftruncate(fd, kGiB), 0);
  ASSERT_EQ(::pwrite(fd, data.data(), data.size(), kGiB / 2), static_cast<ssize_t>(data.size()));
  ::close(fd);
  ASSERT_EQ(Scan(), 1);

  EXPECT_EQ(Run(kCopyNoLog).failures, 0);

  struct stat copy {};
  ASSERT_EQ(::stat((dir / "S/sparse.img").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_size, kGiB);
  // st_blocks counts units of 512 bytes, so 1 MiB of data is 2048 of them. The limit of 2 MiB, or
  // 4096 units, leaves the file system some room of its own while a filled hole would go far
  // beyond it.
  EXPECT_LE(copy.st_blocks * 512, off_t{2} << 20);
  // Two bytes more than the data: the read starts one byte before it and ends one byte after it. A
  // zero at each end shows that the data sits at its old offset and that the hole resumes right
  // behind it.
  std::string read(data.size() + 2, '\0');
  const int copied = ::open((dir / "S/sparse.img").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(copied, 0);
  EXPECT_EQ(::pread(copied, read.data(), read.size(), kGiB / 2 - 1), static_cast<ssize_t>(read.size()));
  ::close(copied);
  EXPECT_EQ(read, std::string(1, '\0') + data + std::string(1, '\0'));
  EXPECT_FALSE(dir.Exists("sparse.img"));
}

TEST_F(SortRunTest, AFileNamedLikeItsIndexFolderFailsEveryRowOfThatIndexSilently) {
  for (const Options& options : {kMoveNoLog, kCopyNoLog}) {
    SCOPED_TRACE(options.moveMethod);
    TempDir folder;
    // This file is a row itself, and its index folder would have its own name. It stands in the
    // way of "apple" as well, which makes two failures out of three rows.
    folder.WriteFile("A", "file A");
    folder.WriteFile("apple", "apple");
    folder.WriteFile("b", "b");
    MemoryPlanList rows;
    ASSERT_EQ(ScanFolder(folder.FolderText(), rows, services, *utf8), 3);
    MemoryProgressView quiet;
    SortRunInput input{folder.FolderText(), rows.Count(), options, LogPath(), &abort};

    SortRunOutcome outcome = RunSort(input, rows, quiet, services, *utf8);

    // Under copy then delete the result names the real obstacle, ENOTDIR: something called A
    // exists but is not a folder.
    const std::string failed = options.moveMethod == kCopyThenDelete ? std::to_string(ENOTDIR) : "NG";
    EXPECT_THAT(rows.Column(2), ElementsAre(failed, failed, "OK"));
    EXPECT_EQ(outcome.failures, 2);
    EXPECT_THAT(quiet.messages, ElementsAre(texts::kSomeMovesFailed));  // no folder-creation notice
    EXPECT_EQ(folder.ReadFile("A"), "file A");
    EXPECT_EQ(folder.ReadFile("apple"), "apple");
    EXPECT_EQ(folder.ReadFile("B/b"), "b");
  }
}

TEST_F(SortRunTest, AbortBeforeTheFirstRowTouchesNothingAndLogsTheHeaderAlone) {
  dir.WriteFile("a.jpg", "a");
  ASSERT_EQ(Scan(), 1);
  // Raised before the run starts. The header is still written and the log still opened, but no row
  // is begun, so its result and the label stay empty.
  abort = 1;

  SortRunOutcome outcome = Run(kMove);

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_THAT(dir.List(), ElementsAre("a.jpg"));
  EXPECT_THAT(list.Column(2), ElementsAre(""));
  EXPECT_EQ(Log(), dir.FolderText() + "\r\n");
  EXPECT_THAT(view.opened, ElementsAre(LogPath()));
  EXPECT_EQ(view.label, "");
}

TEST_F(SortRunTest, AbortPartWayFinishesTheRowAndLeavesTheRestUntouched) {
  for (const char* name : {"a", "b", "c", "d"}) dir.WriteFile(name, name);
  dir.MakeFolder("C");
  dir.WriteFile("C/c", "clash");
  ASSERT_EQ(Scan(), 4);
  // The label is set before its row is worked on, so the abort is already raised when "c" is
  // moved. That row is still carried through, here to its clash, and the flag takes effect before
  // "d".
  view.onLabel = [&](const std::string& name) {
    if (name == "c") abort = 1;
  };

  SortRunOutcome outcome = Run(kMove);

  EXPECT_THAT(list.Column(2), ElementsAre("OK", "OK", "NG", ""));
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(view.label, "c");
  EXPECT_TRUE(dir.Exists("d"));
  // An aborted run still tells of the failures it had up to then.
  EXPECT_THAT(view.messages, ElementsAre(texts::kSomeMovesFailed));
  EXPECT_THAT(view.opened, ElementsAre(LogPath()));
  EXPECT_EQ(Log(), dir.FolderText() + "\r\n" + Line("a", "A", texts::kLogMoved) +
                       Line("b", "B", texts::kLogMoved) + Line("c", "C", texts::kLogMoveFailed));
}

TEST_F(SortRunTest, ARunWithNoRowsLeavesTheHeaderAndOpensNothingWithSaveLogOff) {
  SortRunOutcome outcome = Run(Options{kMoveDirectly, true, true});
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(Log(), dir.FolderText() + "\r\n");

  // Stands for a log from earlier. With save log off and no failure to record, the run must leave
  // it as it is.
  logDir.WriteFile("Zentabi.log", "kept");
  Run(Options{kMoveDirectly, false, true});
  EXPECT_EQ(Log(), "kept");
  // Still the one opening from the first run: asking for the log to be opened does nothing while
  // save log is off.
  EXPECT_EQ(view.opened.size(), 1u);
}

TEST_F(SortRunTest, ARelativeFolderTextWorksWithoutChangingTheWorkingDirectory) {
  dir.MakeFolder("photos");
  dir.WriteFile("photos/a.jpg", "a");
  SortRunOutcome outcome;
  {
    // Changes the working directory for this block only, so that "photos/" can be resolved. Both
    // the scan and the run have to happen inside it.
    testing::ScopedWorkingDirectory inside(dir.Path());
    folderText = "photos/";
    ScanFolder(folderText, list, services, *utf8);
    outcome = Run(kMove);
    EXPECT_EQ(testing::ScopedWorkingDirectory::Current(), dir.Path());
  }

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(dir.ReadFile("photos/A/a.jpg"), "a");
  // Index folders belong under the chosen folder. An A here would mean that a name had been
  // resolved against the working directory.
  EXPECT_FALSE(dir.Exists("A"));
}

TEST_F(SortRunTest, AFolderThatCannotBeOpenedFailsEveryRowAndCreatesNothing) {
  // Added by hand, since there is no folder to scan. The same list serves both runs, and the
  // second run's results replace the first's.
  list.Add("a.jpg", "A");
  list.Add("b.jpg", "B");
  folderText = dir / "gone/";
  for (const Options& options : {kMoveNoLog, kCopyNoLog}) {
    SortRunOutcome outcome = Run(options);
    EXPECT_EQ(outcome.failures, 2);
    const std::string failed = options.moveMethod == kCopyThenDelete ? std::to_string(ENOENT) : "NG";
    EXPECT_THAT(list.Column(2), ElementsAre(failed, failed));
  }
  // Neither the missing folder nor A or B has been made along the way.
  EXPECT_THAT(dir.List(), IsEmpty());
}

TEST_F(SortRunTest, DotAndDotDotAreRefusedAndTheFileStays) {
  TempDir outer;
  // The chosen folder sits inside outer, so a ".." index would reach outer.
  outer.MakeFolder("in");
  outer.WriteFile("in/..x", "dots");
  folderText = outer / "in/";
  // The index name of "..x" comes out as "..", asserted below, so an ordinary file name can lead
  // here. The next two rows add "." for the chosen folder itself and "a/b" for a name that is a
  // path.
  list.Add("..x", utf8->IndexFolderName("..x"));
  list.Add("..x", ".");
  list.Add("..x", "a/b");
  ASSERT_EQ(list.rows[0][1], "..");

  for (const Options& options : {kMove, kCopy}) {
    SortRunOutcome outcome = Run(options);
    EXPECT_EQ(outcome.failures, 3);
    const std::string failed = options.moveMethod == kCopyThenDelete ? std::to_string(EINVAL) : "NG";
    EXPECT_THAT(list.Column(2), ElementsAre(failed, failed, failed));
  }
  EXPECT_EQ(outer.ReadFile("in/..x"), "dots");
  // Had ".." been used as a folder, the file would have landed here beside "in".
  EXPECT_THAT(outer.List(), ElementsAre("in"));
  EXPECT_THAT(outer.List("in"), ElementsAre("..x"));
  // Searched for and not compared whole, because the log has lines for the other rows as well.
  EXPECT_NE(Log().find(Line("..x", "..", texts::kLogCopyFailed)), std::string::npos);
}

TEST_F(SortRunTest, ADeleteThatFailsAfterAGoodCopyKeepsBothAndLogsCodeOne) {
  dir.WriteFile("a.jpg", "a");
  dir.WriteFile("b.jpg", "b");
  ASSERT_EQ(Scan(), 2);
  FaultyFileSystem faulty;
  // The first unlinkat is the delete of a.jpg: a copy that succeeds has its temporary file
  // renamed, not unlinked.
  faulty.FailNth(FsCall::kUnlinkAt, 1, EACCES);
  FileServices failing(faulty);

  SortRunOutcome outcome = Run(kCopyNoLog, failing);

  EXPECT_EQ(outcome.failures, 1);
  EXPECT_THAT(list.Column(2), ElementsAre(std::to_string(EACCES), "OK"));
  EXPECT_EQ(dir.ReadFile("a.jpg"), "a");
  // The good copy is not taken back when the delete fails, so the file is then in both places.
  EXPECT_EQ(dir.ReadFile("A/a.jpg"), "a");
  EXPECT_FALSE(dir.Exists("b.jpg"));
  EXPECT_EQ(Log(), Line("a.jpg", "A", texts::kLogDeleteFailed));
  // Only b.jpg succeeded, with no file moved before it.
  EXPECT_THAT(view.positions, ElementsAre(0));
}

TEST_F(SortRunTest, NoSourceIsDeletedBeforeItsIndexFolderIsFlushed) {
  for (const char* name : {"a1", "a2", "a3"}) dir.WriteFile(name, name);
  ASSERT_EQ(Scan(), 3);
  FaultyFileSystem faulty;
  // Three file flushes, then the one flush of folder A that the deletes wait for.
  faulty.FailNth(FsCall::kFsync, 4, EIO);
  FileServices failing(faulty);

  SortRunOutcome outcome = Run(kCopyNoLog, failing);

  // The three deletes wait for a single flush of A, so its failure fails all three rows, each with
  // the flush's errno.
  EXPECT_EQ(outcome.failures, 3);
  const std::string eio = std::to_string(EIO);
  EXPECT_THAT(list.Column(2), ElementsAre(eio, eio, eio));
  for (const char* name : {"a1", "a2", "a3"}) {
    EXPECT_EQ(dir.ReadFile(name), name);
    EXPECT_EQ(dir.ReadFile(std::string("A/") + name), name);
  }
  // The copies themselves were good, so the log tells of a failed delete and not of a failed copy.
  EXPECT_EQ(Log(), Line("a1", "A", texts::kLogDeleteFailed) + Line("a2", "A", texts::kLogDeleteFailed) +
                       Line("a3", "A", texts::kLogDeleteFailed));
}

TEST_F(SortRunTest, AFolderThatCannotBeCreatedIsAnnouncedAndItsRowStillTried) {
  dir.WriteFile("a.jpg", "a");
  ASSERT_EQ(Scan(), 1);
  FaultyFileSystem faulty;
  faulty.FailNth(FsCall::kMkdirAt, 1, EIO);
  FileServices failing(faulty);

  Run(kMoveNoLog, failing);

  // The notice comes when the folder is refused, the closing message after the last row; "NG"
  // shows that the row was still given its result.
  EXPECT_THAT(view.messages, ElementsAre(texts::kFolderCreateFailed, texts::kSomeMovesFailed));
  EXPECT_THAT(list.Column(2), ElementsAre("NG"));
  EXPECT_EQ(dir.ReadFile("a.jpg"), "a");
}

TEST_F(SortRunTest, ACopyIntoAFolderThatCouldNotBeMadeFailsWithTheCreationsOwnError) {
  dir.WriteFile("a.jpg", "a");
  ASSERT_EQ(Scan(), 1);
  FaultyFileSystem faulty;
  faulty.FailNth(FsCall::kMkdirAt, 1, ENOSPC);
  FileServices failing(faulty);

  SortRunOutcome outcome = Run(kCopy, failing);

  EXPECT_EQ(outcome.failures, 1);
  // The reason is the one mkdirat gave. Trying to open a file in the missing folder would give
  // ENOENT, which hides the full disk.
  EXPECT_THAT(list.Column(2), ElementsAre(std::to_string(ENOSPC)));
  EXPECT_THAT(view.messages, ElementsAre(texts::kFolderCreateFailed, texts::kSomeMovesFailed));
  EXPECT_EQ(dir.ReadFile("a.jpg"), "a");
  // A folder that could not be made is logged as a failed copy, since there is no log text for
  // that step among those used here.
  EXPECT_EQ(Log(), dir.FolderText() + "\r\n" + Line("a.jpg", "A", texts::kLogCopyFailed));
}

// Sorting the folder the program started from: the log lies among the files.
TEST_F(SortRunTest, TheLogStaysWhereItIsWrittenWhenItsOwnFolderIsSorted) {
  for (const Options& options : {kMove, kCopy}) {
    SCOPED_TRACE(options.moveMethod);
    TempDir start;
    start.WriteFile("a.jpg", "a");
    start.WriteFile("Zentabi.log", "an earlier run\r\n");
    MemoryPlanList rows;
    // Listed as a scan that knew no log would list it.
    ASSERT_EQ(ScanFolder(start.FolderText(), rows, services, *utf8), 2);
    ASSERT_THAT(rows.Column(0), ElementsAre("a.jpg", "Zentabi.log"));
    MemoryProgressView quiet;
    const std::string logPath = LogPathFor(start.Path());
    SortRunInput input{start.FolderText(), rows.Count(), options, logPath, &abort};

    SortRunOutcome outcome = RunSort(input, rows, quiet, services, *utf8);

    // The run refuses to take away the file it is writing to, and says so with EBUSY when copying.
    const std::string failed = options.moveMethod == kCopyThenDelete ? std::to_string(EBUSY) : "NG";
    EXPECT_THAT(rows.Column(2), ElementsAre("OK", failed));
    EXPECT_EQ(outcome.failures, 1);
    // There is no Z either: the refused row leaves no empty index folder behind.
    EXPECT_THAT(start.List(), ElementsAre("A", "Zentabi.log"));
    // With save log on the log starts afresh, so the text of the earlier run is gone. The refused
    // log file gets a failure line in itself.
    EXPECT_EQ(
        start.ReadFile("Zentabi.log"),
        start.FolderText() + "\r\n" + Line("a.jpg", "A", texts::kLogMoved) +
            Line("Zentabi.log", "Z",
                 options.moveMethod == kCopyThenDelete ? texts::kLogCopyFailed : texts::kLogMoveFailed));
    EXPECT_THAT(quiet.opened, ElementsAre(logPath));

    // The next scan of that folder leaves the log out.
    EXPECT_EQ(ScanFolder(start.FolderText(), rows, services, *utf8, logPath), 0);
  }
}

TEST_F(SortRunTest, WithoutAStartDirectoryNoLogIsWrittenAnywhereAndNoneIsOpened) {
  for (const char* name : {"a", "b"}) dir.WriteFile(name, name);
  dir.MakeFolder("A");
  dir.WriteFile("A/a", "clash");
  ASSERT_EQ(Scan(), 2);
  FaultyFileSystem faulty;
  // Should anything reach for a log at the root, it stays unwritten.
  faulty.FailWhere(
      FsCall::kOpenAt, [](const std::string& path) { return path.ends_with("Zentabi.log"); }, EACCES);
  FileServices guarded(faulty);
  // An empty start directory gives no place for a log, and no fallback is set. The run must not
  // turn that into a path at the root.
  SortRunInput input{dir.FolderText(), list.Count(), kMove, LogPathFor(""), &abort};

  SortRunOutcome outcome = RunSort(input, list, view, guarded, *utf8);

  // The fault would have caught any attempt to open a file ending in Zentabi.log; none was made.
  EXPECT_EQ(faulty.InjectedFailures(), 0);
  EXPECT_TRUE(outcome.logFailed);
  EXPECT_THAT(list.Column(2), ElementsAre("NG", "OK"));
  // Told once, as any log failure, though the header and a failure line were due.
  EXPECT_THAT(view.messages, ElementsAre(std::string(texts::kLogWriteFailed) + "\n\n" + ErrorWords(ENOENT),
                                         texts::kSomeMovesFailed));
  EXPECT_THAT(view.opened, IsEmpty());
}

TEST_F(SortRunTest, ALogThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
  for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, name);
  ASSERT_EQ(Scan(), 3);
  FaultyFileSystem faulty;
  // Matches by the end of the path, so a Zentabi.log is refused wherever it lies.
  faulty.FailWhere(
      FsCall::kOpenAt, [](const std::string& path) { return path.ends_with("Zentabi.log"); }, EACCES);
  FileServices failing(faulty);

  SortRunOutcome outcome = Run(kMove, failing);

  EXPECT_TRUE(outcome.logFailed);
  // A log that cannot be written is reported apart from the rows: logFailed is set, but no row
  // counts as failed.
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_THAT(list.Column(2), ElementsAre("OK", "OK", "OK"));
  // The header and three success lines were due, yet the view is told once.
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_THAT(view.messages[0], ::testing::StartsWith(texts::kLogWriteFailed));
  EXPECT_EQ(Log(), "<none>");
}

// A log the start-up directory cannot take goes to the state folder without
// a word; the log opened at the end is that one.
TEST_F(SortRunTest, ALogTheStartDirectoryRefusesGoesToTheStateFolderUntold) {
  for (const char* name : {"a", "b"}) dir.WriteFile(name, name);
  ASSERT_EQ(Scan(), 2);
  FaultyFileSystem faulty;
  // Compares the whole path, so only the log in the start directory is refused. The fallback has
  // the same file name and must stay writable.
  faulty.FailWhere(
      FsCall::kOpenAt, [&](const std::string& path) { return path == LogPath(); }, EROFS);
  FileServices readOnlyStart(faulty);
  TempDir state;
  SortRunInput input{dir.FolderText(), list.Count(), kMove, LogPath(), &abort};
  // The folder "zentabi" does not exist yet in the fresh state folder, so the run has to make it
  // before it can write there.
  input.logFallback = state / "zentabi/Zentabi.log";

  SortRunOutcome outcome = RunSort(input, list, view, readOnlyStart, *utf8);

  EXPECT_FALSE(outcome.logFailed);
  EXPECT_THAT(view.messages, IsEmpty());
  EXPECT_THAT(view.opened, ElementsAre(input.logFallback));
  EXPECT_EQ(Log(), "<none>");
  EXPECT_EQ(state.ReadFile("zentabi/Zentabi.log"),
            dir.FolderText() + "\r\n" + Line("a", "A", texts::kLogMoved) + Line("b", "B", texts::kLogMoved));
}

TEST_F(SortRunTest, CodePage932NamesAreMovedAndLoggedAsTheirBytes) {
  // The byte 0x5C is a backslash in ASCII but here the second half of a character. Code that went
  // through the name byte by byte could take it for a separator or cut the character in two.
  const std::string name = "\x83\x5C\x83\x74\x83\x67.txt";  // ソフト.txt, trail byte 0x5C
  dir.WriteFile(name, "sjis");
  auto cp932 = MakeCodePage932();
  ASSERT_EQ(ScanFolder(dir.FolderText(), list, services, *cp932), 1);
  SortRunInput input{dir.FolderText(), 1, kMove, LogPath(), &abort};

  RunSort(input, list, view, services, *cp932);

  // The index folder is the whole first character, both of its bytes.
  EXPECT_EQ(dir.ReadFile("\x83\x5C/" + name), "sjis");
  // The log is in the run's code page: the fixed texts are converted to it, while the file name
  // goes in byte for byte. Line() does not fit here because its labels are in UTF-8.
  const std::string expected =
      dir.FolderText() + "\r\n" + "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x81\x40" + name + "\t" +
      cp932->FromUtf8(texts::kLogFolder) + "\x83\x5C\t" + cp932->FromUtf8(texts::kLogMoved) + "\r\n";
  EXPECT_EQ(Log(), expected);
}

}  // namespace
}  // namespace zentabi
