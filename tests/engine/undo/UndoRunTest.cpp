// Undo over journals written by real runs: finished, aborted and killed runs
// come back whole; files that cannot come back stay where they are and say
// why, and a later undo brings them once the cause is gone.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FolderTree.h"
#include "FsTestSupport.h"
#include "MemoryViews.h"
#include "UndoFixture.h"
#include "files/ErrorWords.h"
#include "files/TemporaryCopyName.h"
#include "journal/JournalLines.h"
#include "log/LogTexts.h"
#include "log/RunLog.h"
#include "run/Texts.h"
#include "undo/CountRestorableKept.h"

namespace zentabi {
namespace {

using testing::FileBytes;
using testing::FolderTree;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::Pattern;
using testing::ReadFolderTree;
using testing::TempDir;
using testing::UndoFixture;

// Names no text layer should touch, beside an index folder an earlier run
// left (with an old destination a copy replaces, and a file of its own).
void LayDownHostile(const TempDir& outer) {
  outer.MakeFolder("in/A");
  outer.MakeFolder("in/B");  // empty, and not the run's to remove
  outer.WriteFile("in/A/a.txt", "old a");
  outer.WriteFile("in/A/keep", "keep");
  outer.WriteFile("in/a.txt", "new a");
  outer.WriteFile("in/Ab.txt", "Ab");
  outer.WriteFile("in/line\nbreak", "newline");
  outer.WriteFile("in/" + std::string(255, 'x'), Pattern(70'000));
  outer.WriteFile("in/\xff\xfe raw", "");
  outer.WriteFile("in/b.bin", Pattern(3'000));
  outer.MakeLink("in/link", "a.txt");
}

// Kills the process at a run's rename, before it or after it took effect:
// the moment between a journal's record and its file's move. The rename is
// the nth one, or the first into the name given. Or kills it right after it
// tried to make the index folder named, before that folder's first record.
class KillingFileSystem : public FaultyFileSystem {
 public:
  KillingFileSystem(long n, const char* name, bool afterRename, const char* folder = nullptr)
      : m_n(n), m_name(name), m_after(afterRename), m_folder(folder) {}
  int MkdirAt(int dirFd, const std::string& path, mode_t mode) override {
    const int made = FaultyFileSystem::MkdirAt(dirFd, path, mode);
    if (m_folder != nullptr && path == m_folder) ::raise(SIGKILL);
    return made;
  }
  int RenameAt2(int fromDir, const std::string& from, int toDir, const std::string& to,
                unsigned flags) override {
    if (m_folder != nullptr) return FaultyFileSystem::RenameAt2(fromDir, from, toDir, to, flags);
    const bool kill = m_name != nullptr ? to == m_name : ++m_calls == m_n;
    if (kill && !m_after) ::raise(SIGKILL);
    const int renamed = FaultyFileSystem::RenameAt2(fromDir, from, toDir, to, flags);
    if (kill) ::raise(SIGKILL);
    return renamed;
  }

 private:
  long m_calls = 0;
  long m_n;
  const char* m_name;
  bool m_after;
  const char* m_folder;
};

enum class Ending {
  kFinished,
  kAborted,
  kKilledBetweenRows,
  kKilledBeforeRename,
  kKilledAfterRename,
  kKilledAtAFolder,
};

struct RunCase {
  const char* name;
  Options options;
  Ending ending;
  const char* killAt = nullptr;  // killed at the rename into this name (the folder made, for
                                 // kKilledAtAFolder); null: at the third rename
  // A folder the run made and was killed before it told the journal: undo
  // leaves it, empty, as it never removes what the run may not have made.
  const char* leftEmpty = nullptr;
};

void PrintTo(const RunCase& runCase, std::ostream* out) {
  *out << runCase.name;
}

class UndoWholeRunTest : public ::testing::TestWithParam<RunCase> {
 protected:
  // Runs the listed rows as the case ends them; a killed run dies in a child.
  void RunToItsEnd(UndoFixture& fixture, MemoryPlanList& list) {
    const RunCase& runCase = GetParam();
    constexpr int32_t kStopRow = 3;
    if (runCase.ending == Ending::kFinished) {
      fixture.Sort(runCase.options, list);
      return;
    }
    if (runCase.ending == Ending::kAborted) {
      std::atomic<int16_t> abort{0};
      list.onRead = [&](int32_t row, int) {
        if (row == kStopRow) abort = 1;
      };
      const SortRunOutcome outcome = fixture.Sort(runCase.options, list, FileServices(), &abort);
      EXPECT_LT(outcome.moved + outcome.failures, list.Count());
      return;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (runCase.ending == Ending::kKilledBetweenRows) {
        list.onRead = [&](int32_t row, int) {
          if (row == kStopRow) ::raise(SIGKILL);
        };
        fixture.Sort(runCase.options, list);
      } else {
        const bool atFolder = runCase.ending == Ending::kKilledAtAFolder;
        KillingFileSystem killing(kStopRow, atFolder ? nullptr : runCase.killAt,
                                  runCase.ending == Ending::kKilledAfterRename,
                                  atFolder ? runCase.killAt : nullptr);
        fixture.Sort(runCase.options, list, FileServices(killing));
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";
  }
};

TEST_P(UndoWholeRunTest, EveryFileComesBackAndTheFoldersTheRunMadeGo) {
  UndoFixture fixture;
  LayDownHostile(fixture.outer);
  const FolderTree before = ReadFolderTree(fixture.In());
  const auto inodes = fixture.Inodes();
  MemoryPlanList runList;
  ASSERT_GT(fixture.Scan(runList), 5);
  RunToItsEnd(fixture, runList);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(ReadFolderTree(fixture.In()), before) << "the run moved nothing";

  const std::string journalPath = fixture.Candidate().path;
  MemoryPlanList list;
  MemoryProgressView view;
  const UndoOutcome outcome = fixture.Undo(list, view);

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(outcome.back, list.Count());
  EXPECT_EQ(list.Column(2), std::vector<std::string>(list.Count(), "OK"));
  EXPECT_EQ(view.positions.size(), static_cast<size_t>(list.Count()));
  EXPECT_TRUE(view.messages.empty());
  // A copy killed before its rename left its temporary file, which the
  // journal named: it is gone too.
  FolderTree now = ReadFolderTree(fixture.In());
  if (const char* leftEmpty = GetParam().leftEmpty) {
    ASSERT_EQ(now.count(leftEmpty), 1u) << leftEmpty;
    EXPECT_EQ(now[leftEmpty], testing::FolderEntryOf());
    now.erase(leftEmpty);
  }
  EXPECT_EQ(now, before);
  EXPECT_TRUE(fixture.TrashEmpty());
  if (GetParam().options.moveMethod != kCopyThenDelete) {
    EXPECT_EQ(fixture.Inodes(), inodes);
  }

  // The journal knows: every record came back, and a second undo is not offered.
  JournalContents journal;
  Status error;
  ASSERT_EQ(ReadJournal(FileServices(), journalPath, journal, error), JournalProblem::kNone) << error.Errno();
  EXPECT_EQ(journal.undoCount, 1);
  EXPECT_EQ(journal.undone.size(), journal.records.size());
  EXPECT_TRUE(journal.Remaining().empty());
  const UndoCandidate after = fixture.Candidate();
  EXPECT_TRUE(after.path.empty()) << after.path;
}

const Options kMove{kMoveDirectly, false, false};
const Options kCopy{kCopyThenDelete, false, false};

const RunCase kRunCases[] = {
    {"MoveFinished", kMove, Ending::kFinished},
    {"CopyFinished", kCopy, Ending::kFinished},
    {"MoveAborted", kMove, Ending::kAborted},
    {"CopyAborted", kCopy, Ending::kAborted},
    {"MoveKilledBetweenRows", kMove, Ending::kKilledBetweenRows},
    {"CopyKilledBetweenRows", kCopy, Ending::kKilledBetweenRows},
    {"MoveKilledBeforeARename", kMove, Ending::kKilledBeforeRename},
    {"MoveKilledAfterARename", kMove, Ending::kKilledAfterRename},
    // The old file kept in the trash, the copy not yet in its place.
    {"CopyKilledBeforeItReplacesAFile", kCopy, Ending::kKilledBeforeRename, "a.txt"},
    // Index folders the run had just made, or found there, before any record of theirs.
    {"MoveKilledOnceItMadeAFolder", kMove, Ending::kKilledAtAFolder, "X", "X"},
    {"CopyKilledOnceItMadeAFolder", kCopy, Ending::kKilledAtAFolder, "X", "X"},
    {"MoveKilledAtAFolderThatWasThere", kMove, Ending::kKilledAtAFolder, "B"},
};

std::string Describe(const ::testing::TestParamInfo<RunCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Runs, UndoWholeRunTest, ::testing::ValuesIn(kRunCases), Describe);

// What the user did to "a2" in its index folder after the run; paths below
// the fixture's outer folder.
struct Refusal {
  const char* name;
  std::function<void(const TempDir& outer)> breakIt;
  FailedStep step;
  int error;
  bool staysInIndex;  // the refused file is still in A, which therefore stays
};

void SetModified(const std::string& path, const struct timespec& modified) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct timespec ModifiedOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

TEST(UndoRefusalTest, AFileThatCannotComeBackStaysSaysWhyAndIsDoneWith) {
  const Refusal refusals[] = {
      {"changed size",
       [](const TempDir& outer) {
         const struct timespec modified = ModifiedOf(outer / "in/A/a2");
         outer.WriteFile("in/A/a2", "a2, grown");
         SetModified(outer / "in/A/a2", modified);
       },
       FailedStep::kPutBackChanged, ESTALE, true},
      {"changed time",
       [](const TempDir& outer) {
         struct timespec modified = ModifiedOf(outer / "in/A/a2");
         modified.tv_nsec = (modified.tv_nsec + 1) % 1'000'000'000;
         SetModified(outer / "in/A/a2", modified);
       },
       FailedStep::kPutBackChanged, ESTALE, true},
      {"old name taken", [](const TempDir& outer) { outer.WriteFile("in/a2", "someone else"); },
       FailedStep::kPutBack, EEXIST, true},
      {"missing",
       [](const TempDir& outer) {
         ASSERT_EQ(::rename((outer / "in/A/a2").c_str(), (outer / "aside").c_str()), 0);
       },
       FailedStep::kPutBack, ENOENT, false},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    UndoFixture fixture;
    const TempDir& outer = fixture.outer;
    for (const char* name : {"a1", "a2", "b1"}) outer.WriteFile(std::string("in/") + name, name);
    ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
    refusal.breakIt(outer);
    const FolderTree broken = ReadFolderTree(fixture.In());

    MemoryPlanList list;
    MemoryProgressView view;
    const UndoOutcome outcome = fixture.Undo(list, view, FileServices(), Options{kMoveDirectly, true, false});

    ASSERT_EQ(list.Column(0), (std::vector<std::string>{"b1", "a2", "a1"}));
    EXPECT_EQ(list.Column(2), (std::vector<std::string>{"OK", "NG", "OK"}));
    ASSERT_EQ(list.failures.count(1), 1u);
    EXPECT_EQ(list.failures[1].step, refusal.step);
    EXPECT_EQ(list.failures[1].error, refusal.error);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.back, 2);
    EXPECT_EQ(view.messages, std::vector<std::string>{texts::kSomeUndoFailed});
    EXPECT_EQ(view.details.back(), std::string(texts::kFailedCountBefore) + "1" + texts::kFailedCountAfter);
    // The refused file stays as it was, and A with it; B goes.
    FolderTree expected = broken;
    expected.erase("A/a1");
    expected.erase("B/b1");
    expected.erase("B");
    expected["a1"] = testing::FileEntry("a1");
    expected["b1"] = testing::FileEntry("b1");
    if (!refusal.staysInIndex) expected.erase("A");
    EXPECT_EQ(ReadFolderTree(fixture.In()), expected);
    // The log carries on after the run's lines with the undo's own.
    const RunLog format(FileServices(), "", fixture.Utf8());
    EXPECT_EQ(fixture.logDir.ReadFile("Zentabi.log"), fixture.In() + "/\r\n" +
                                                          format.FormatLine("b1", "B", LOG_PUT_BACK) +
                                                          format.FormatLine("a2", "A", LOG_NOT_PUT_BACK) +
                                                          format.FormatLine("a1", "A", LOG_PUT_BACK));

    // Told why once, the row is done with: the journal says so, and nothing
    // of this run is offered again.
    const std::string journalPath = JournalStore(FileServices(), fixture.RunsFolder()).FindUndoable().path;
    EXPECT_TRUE(journalPath.empty());
    std::vector<std::string> journals;
    ASSERT_TRUE(JournalStore(FileServices(), fixture.RunsFolder()).List(journals).Ok());
    ASSERT_EQ(journals.size(), 1u);
    JournalContents journal;
    Status error;
    ASSERT_EQ(ReadJournal(FileServices(), journals[0], journal, error), JournalProblem::kNone);
    EXPECT_TRUE(journal.Remaining().empty());
    ASSERT_EQ(journal.stayed.size(), 1u);
    EXPECT_EQ(journal.RecordAt(journal.stayed.begin()->first).name, "a2");
    EXPECT_EQ(journal.stayed.begin()->second, refusal.error);
  }
}

// The trash emptied after the run: the question counts only the replaced
// files still there, and the row whose own file comes back says that its
// replaced file could not, in its reason and its log line.
TEST(UndoRefusalTest, AReplacedFileTheTrashNoLongerHoldsIsNotPromisedAndItsRowSaysSo) {
  UndoFixture fixture;
  const TempDir& outer = fixture.outer;
  outer.MakeFolder("in/A");
  for (const char* name : {"a1", "a2"}) {
    outer.WriteFile(std::string("in/") + name, std::string("new ") + name);
    outer.WriteFile(std::string("in/A/") + name, std::string("old ") + name);
  }
  ASSERT_EQ(fixture.ScanAndSort(Options{kCopyThenDelete, true, false}).failures, 0);
  const UndoCandidate before = fixture.Candidate();
  EXPECT_EQ(before.kept, 2);
  EXPECT_EQ(CountRestorableKept(FileServices(), before.contents), 2);
  // a2's kept file goes with the trash emptied of it.
  ASSERT_EQ(::unlink((outer / "Trash/files/a2").c_str()), 0);
  ASSERT_EQ(::unlink((outer / "Trash/info/a2.trashinfo").c_str()), 0);
  EXPECT_EQ(CountRestorableKept(FileServices(), fixture.Candidate().contents), 1);
  EXPECT_EQ(CountRestorableKept(FileServices(), before.path, -1), 1);

  MemoryPlanList list;
  MemoryProgressView view;
  const UndoOutcome outcome = fixture.Undo(list, view, FileServices(), Options{kMoveDirectly, true, false});

  ASSERT_EQ(list.Column(0), (std::vector<std::string>{"a2", "a1"}));
  EXPECT_EQ(list.Column(2), (std::vector<std::string>{"NG", "OK"}));
  ASSERT_EQ(list.failures.count(0), 1u);
  EXPECT_EQ(list.failures[0].step, FailedStep::kPutBackKept);
  EXPECT_EQ(list.failures[0].error, ENOENT);
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(outer.ReadFile("in/a2"), "new a2");
  EXPECT_EQ(outer.ReadFile("in/A/a1"), "old a1");
  const RunLog format(FileServices(), "", fixture.Utf8());
  const std::string log = fixture.logDir.ReadFile("Zentabi.log");
  EXPECT_NE(log.find(format.FormatLine("a2", "A", LOG_KEPT_NOT_PUT_BACK, LogNote{{}, ENOENT})),
            std::string::npos)
      << log;
  EXPECT_EQ(format.FormatLine("a2", "A", LOG_KEPT_NOT_PUT_BACK, LogNote{{}, ENOENT}),
            std::string(texts::kLogName) + "a2\t" + texts::kLogFolder + "A\t" + texts::kLogKeptNotPutBack +
                "\t" + ErrorWords(ENOENT) + "\r\n");
}

TEST(UndoRefusalTest, AFolderThatNoLongerExistsTouchesNothing) {
  UndoFixture fixture;
  for (const char* name : {"a1", "b1"}) fixture.outer.WriteFile(std::string("in/") + name, name);
  ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
  ASSERT_EQ(::rename(fixture.In().c_str(), (fixture.outer / "moved").c_str()), 0);
  const FolderTree moved = ReadFolderTree(fixture.outer / "moved");
  const UndoCandidate candidate = fixture.Candidate();

  EXPECT_EQ(CheckUndoFolder(FileServices(), candidate.contents).Errno(), ENOENT);
  const std::string journalBytes = FileBytes(candidate.path);
  MemoryPlanList list;
  MemoryProgressView view;
  const UndoOutcome outcome = fixture.Undo(list, view);

  // Refused for now, in words: no row tried, the journal not written, the
  // run still the one to undo once its folder is back.
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(outcome.folderError.Errno(), ENOENT);
  for (int32_t row = 0; row < 2; ++row) EXPECT_EQ(list.rows[row][2], "");
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_NE(view.messages[0].find("今は元に戻せません。"), std::string::npos) << view.messages[0];
  EXPECT_EQ(FileBytes(candidate.path), journalBytes);
  EXPECT_EQ(ReadFolderTree(fixture.outer / "moved"), moved);
  EXPECT_FALSE(fixture.outer.Exists("in"));
  EXPECT_EQ(fixture.Candidate().path, candidate.path);

  ASSERT_EQ(::rename((fixture.outer / "moved").c_str(), fixture.In().c_str()), 0);
  MemoryPlanList again;
  MemoryProgressView againView;
  EXPECT_EQ(fixture.Undo(again, againView).back, 2);
  EXPECT_EQ(fixture.outer.ReadFile("in/a1"), "a1");
}

// During a run the folder was renamed and a link to another put at its
// path: undo goes by the folder the journal names (device and inode), never
// into the other one, and gives nothing up without the user's word.
TEST(UndoRefusalTest, APathThatNowLeadsToAnotherFolderIsRefusedForNow) {
  UndoFixture fixture;
  for (const char* name : {"a1", "b1"}) fixture.outer.WriteFile(std::string("in/") + name, name);
  ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
  ASSERT_EQ(::rename(fixture.In().c_str(), (fixture.outer / "in.old").c_str()), 0);
  fixture.outer.MakeFolder("other");
  fixture.outer.MakeFolder("other/A");
  fixture.outer.WriteFile("other/A/a1", "a1");  // a file of that name where undo must not go
  ASSERT_EQ(::symlink((fixture.outer / "other").c_str(), fixture.In().c_str()), 0);
  const FolderTree other = ReadFolderTree(fixture.outer / "other");
  const FolderTree old = ReadFolderTree(fixture.outer / "in.old");
  const UndoCandidate candidate = fixture.Candidate();
  const std::string journalBytes = FileBytes(candidate.path);

  EXPECT_EQ(CheckUndoFolder(FileServices(), candidate.contents).Errno(), ESTALE);
  EXPECT_TRUE(FolderAway(Status{ESTALE}));
  MemoryPlanList list;
  MemoryProgressView view;
  const UndoOutcome outcome = fixture.Undo(list, view);
  EXPECT_EQ(outcome.folderError.Errno(), ESTALE);
  EXPECT_EQ(outcome.back, 0);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_NE(view.messages[0].find("整理したときのフォルダではありません"), std::string::npos)
      << view.messages[0];
  EXPECT_EQ(ReadFolderTree(fixture.outer / "other"), other);
  EXPECT_EQ(ReadFolderTree(fixture.outer / "in.old"), old);
  EXPECT_EQ(FileBytes(candidate.path), journalBytes);
  EXPECT_EQ(fixture.Candidate().path, candidate.path);

  // The folder back at its path: undo takes the run back there.
  ASSERT_EQ(::unlink(fixture.In().c_str()), 0);
  ASSERT_EQ(::rename((fixture.outer / "in.old").c_str(), fixture.In().c_str()), 0);
  MemoryPlanList again;
  MemoryProgressView againView;
  EXPECT_EQ(fixture.Undo(again, againView).back, 2);
  EXPECT_EQ(fixture.outer.ReadFile("in/b1"), "b1");
}

// An index folder that was there before the run stays, however the run
// touched it: here a copy into it that failed for lack of room, its
// temporary file come and gone, which changed the folder after the run began.
TEST(UndoFoldersTest, AnIndexFolderThatWasThereBeforeStaysWhateverTheRunDidInIt) {
  UndoFixture fixture;
  fixture.outer.MakeFolder("in/A");
  fixture.outer.WriteFile("in/a.txt", "a");
  fixture.outer.WriteFile("in/b.txt", "b");
  const FolderTree before = ReadFolderTree(fixture.In());
  FaultyFileSystem faulty;
  faulty.FailNth(FsCall::kCopyFileRange, 1, ENOSPC);  // a.txt's, into A
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 2);
  const SortRunOutcome outcome = fixture.Sort(kCopy, list, FileServices(faulty));
  ASSERT_EQ(outcome.failures, 1);
  ASSERT_EQ(outcome.moved, 1);
  ASSERT_EQ(list.failures[0].error, ENOSPC);

  MemoryPlanList undoList;
  MemoryProgressView view;
  EXPECT_EQ(fixture.Undo(undoList, view).failures, 0);
  EXPECT_EQ(ReadFolderTree(fixture.In()), before);
}

// The user took the file back by hand, removed the run's index folder and
// made one of their own by that name, which the file system gave the run's
// inode number again (here the journal is made to say so): its birth time
// tells it apart, and it stays.
TEST(UndoFoldersTest, AFolderMadeLaterUnderTheRunsInodeNumberStays) {
  UndoFixture fixture;
  fixture.outer.WriteFile("in/a1", "a1");
  ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
  const UndoCandidate candidate = fixture.Candidate();
  ASSERT_EQ(candidate.contents.made.size(), 1u);
  const MadeFolder made = candidate.contents.made[0];
  if (made.born.tv_sec == 0 && made.born.tv_nsec == 0)
    GTEST_SKIP() << "this file system keeps no birth times";
  ASSERT_EQ(::rename((fixture.outer / "in/A/a1").c_str(), (fixture.outer / "in/a1").c_str()), 0);
  ASSERT_EQ(::rmdir((fixture.outer / "in/A").c_str()), 0);
  fixture.outer.MakeFolder("in/A");
  const struct stat mine = testing::Lstat(fixture.outer / "in/A");
  MadeFolder reused = made;
  reused.device = mine.st_dev;
  reused.inode = mine.st_ino;
  std::string bytes = FileBytes(candidate.path);
  const size_t start = bytes.find(journal::MadeLine(made));
  ASSERT_NE(start, std::string::npos);
  bytes.replace(start, journal::MadeLine(made).size(), journal::MadeLine(reused));
  {
    FILE* file = std::fopen(candidate.path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  MemoryPlanList list;
  MemoryProgressView view;
  fixture.Undo(list, view);
  EXPECT_TRUE(fixture.outer.Exists("in/A"));
  EXPECT_EQ(fixture.outer.ReadFile("in/a1"), "a1");
}

std::vector<std::string> RemainingNames(const UndoCandidate& candidate) {
  std::vector<std::string> names;
  for (int64_t sequence : candidate.contents.Remaining())
    names.push_back(candidate.contents.RecordAt(sequence).name);
  return names;
}

// Sort one folder, then another; the newer run cannot come back whole, and
// undo, told why once, goes on to the older run instead of offering the
// newer one again and again.
TEST(UndoNeverStuckTest, ARunThatCannotComeBackWholeNoLongerHoldsTheOlderOne) {
  {
    SCOPED_TRACE("a file of the newer run deleted");
    UndoFixture fixture;
    fixture.outer.WriteFile("in/a1", "a1");
    ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
    const std::string older = fixture.Candidate().path;
    fixture.outer.WriteFile("in/b1", "b1");
    fixture.outer.WriteFile("in/c1", "c1");
    ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
    ASSERT_EQ(::unlink((fixture.outer / "in/C/c1").c_str()), 0);

    MemoryPlanList list;
    MemoryProgressView view;
    EXPECT_EQ(fixture.Undo(list, view).failures, 1);
    const UndoCandidate next = fixture.Candidate();
    EXPECT_EQ(next.path, older);
    EXPECT_EQ(RemainingNames(next), std::vector<std::string>{"a1"});
    EXPECT_EQ(JournalStore(FileServices(), fixture.RunsFolder()).FindUndoableSummary().path, older);
    MemoryPlanList again;
    MemoryProgressView againView;
    EXPECT_EQ(fixture.Undo(again, againView).failures, 0);
    EXPECT_EQ(fixture.outer.ReadFile("in/a1"), "a1");
  }
  {
    SCOPED_TRACE("the newer run's folder renamed");
    UndoFixture fixture;
    fixture.outer.WriteFile("in/a1", "a1");
    ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
    const std::string older = fixture.Candidate().path;
    fixture.outer.MakeFolder("other");
    fixture.outer.WriteFile("other/x1", "x1");
    MemoryPlanList plan;
    ScanFolder(fixture.outer / "other/", plan, FileServices(), fixture.Utf8(), fixture.LogPath());
    SortRunInput input{fixture.outer / "other/", plan.Count(), kMove, fixture.LogPath(), nullptr};
    input.journalFolder = fixture.RunsFolder();
    MemoryProgressView runView;
    ASSERT_EQ(RunSort(input, plan, runView, FileServices(), fixture.Utf8()).failures, 0);
    ASSERT_EQ(::rename((fixture.outer / "other").c_str(), (fixture.outer / "renamed").c_str()), 0);
    const FolderTree renamed = ReadFolderTree(fixture.outer / "renamed");

    const UndoCandidate newer = fixture.Candidate();
    ASSERT_NE(newer.path, older);
    const Status folderError = CheckUndoFolder(FileServices(), newer.contents);
    ASSERT_EQ(folderError.Errno(), ENOENT);
    ASSERT_TRUE(CannotComeBack(folderError.Errno()));
    const FileServices kernel;
    const JournalStore store(kernel, fixture.RunsFolder());
    ASSERT_TRUE(AbandonUndo(kernel, store, newer.path, folderError, newer.contents.runEnd).Ok());

    const UndoCandidate next = fixture.Candidate();
    EXPECT_EQ(next.path, older);
    EXPECT_EQ(RemainingNames(next), std::vector<std::string>{"a1"});
    EXPECT_EQ(store.FindUndoableSummary().path, older);
    EXPECT_EQ(ReadFolderTree(fixture.outer / "renamed"), renamed);
  }
}

// A journal that cannot take undo's marks never stops the undo: the user is
// told once, and the next undo finds every file back already.
TEST(UndoJournalTest, AJournalThatCannotBeWrittenIsToldOnceAndTheFilesStillComeBack) {
  UndoFixture fixture;
  for (const char* name : {"a1", "a2", "b1"}) fixture.outer.WriteFile(std::string("in/") + name, name);
  const FolderTree before = ReadFolderTree(fixture.In());
  ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
  const std::string journal = fixture.Candidate().path;
  FaultyFileSystem faulty;
  faulty.FailWhere(
      FsCall::kOpenAt, [&](const std::string& path) { return path == journal; }, EACCES);

  MemoryPlanList list;
  MemoryProgressView view;
  const UndoOutcome outcome = fixture.Undo(list, view, FileServices(faulty));

  EXPECT_EQ(outcome.failures, 0);
  EXPECT_TRUE(outcome.journalFailed);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0],
            std::string(texts::kJournalWriteFailed) + "\n" + journal + "\n" + ErrorWords(EACCES));
  EXPECT_EQ(ReadFolderTree(fixture.In()), before);

  ASSERT_EQ(fixture.Candidate().path, journal);
  MemoryPlanList again;
  MemoryProgressView againView;
  const UndoOutcome second = fixture.Undo(again, againView);
  EXPECT_EQ(second.failures, 0);
  EXPECT_EQ(second.back, 3);
  EXPECT_EQ(ReadFolderTree(fixture.In()), before);
  EXPECT_TRUE(fixture.Candidate().path.empty());
}

// An undo stopped by the user leaves the rest untold and where it is, and
// the next undo takes up the rest.
TEST(UndoAbortTest, RowsAfterTheAbortStayAndANextUndoBringsThem) {
  UndoFixture fixture;
  for (const char* name : {"a1", "a2", "b1"}) fixture.outer.WriteFile(std::string("in/") + name, name);
  const FolderTree before = ReadFolderTree(fixture.In());
  ASSERT_EQ(fixture.ScanAndSort(kMove).failures, 0);
  const FolderTree sorted = ReadFolderTree(fixture.In());
  std::atomic<int16_t> abort{0};
  MemoryPlanList list;
  MemoryProgressView view;
  view.onLabel = [&](const std::string&) { abort = 1; };

  const UndoOutcome outcome =
      fixture.Undo(list, view, FileServices(), Options{kMoveDirectly, false, false}, &abort);

  EXPECT_EQ(outcome.back, 1);
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(list.Column(2), (std::vector<std::string>{"OK", "", ""}));
  FolderTree expected = sorted;
  expected.erase("B/b1");
  expected.erase("B");
  expected["b1"] = testing::FileEntry("b1");
  EXPECT_EQ(ReadFolderTree(fixture.In()), expected);

  MemoryPlanList again;
  MemoryProgressView againView;
  EXPECT_EQ(fixture.Undo(again, againView).failures, 0);
  EXPECT_EQ(again.Column(0), (std::vector<std::string>{"a2", "a1"}));
  EXPECT_EQ(ReadFolderTree(fixture.In()), before);
}

}  // namespace
}  // namespace zentabi
