// A run beside another run or undo of the same folder, in another process
// or in this one: one at a time holds the folder and the journal, the other
// refuses and touches nothing, and no source goes unless its copy is still
// where the run put it. Beside another program saving into an index folder:
// what it saved is never overwritten unseen.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "FaultyFileSystem.h"
#include "FolderTree.h"
#include "MemoryViews.h"
#include "journal/JournalStore.h"
#include "journal/RunJournal.h"
#include "run/Texts.h"
#include "undo/UndoFixture.h"
#include "undo/UndoRun.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::UndoFixture;

constexpr Options kMove{kMoveDirectly, false, false};
constexpr Options kCopy{kCopyThenDelete, false, false};

// Every file's bytes under the chosen folder, wherever it lies, counted.
std::map<std::string, int> ContentsCounted(const std::string& folder) {
  std::map<std::string, int> counted;
  for (const auto& [path, entry] : testing::ReadFolderTree(folder)) {
    if (entry.kind == testing::TreeEntry::kFile) ++counted[entry.bytes];
  }
  return counted;
}

// A pipe between the two processes, one byte a message.
class Signal {
 public:
  Signal() { EXPECT_EQ(::pipe(m_fds), 0); }
  ~Signal() {
    ::close(m_fds[0]);
    ::close(m_fds[1]);
  }
  void Send() const { EXPECT_EQ(::write(m_fds[1], "x", 1), 1); }
  bool Wait() const {
    char byte = 0;
    return ::read(m_fds[0], &byte, 1) == 1;
  }

 private:
  int m_fds[2] = {-1, -1};
};

class BesideAnotherRun : public ::testing::Test {
 protected:
  BesideAnotherRun() {
    for (const char* name : {"apple", "berry", "cherry"})
      fixture.outer.WriteFile(std::string("in/") + name, name);
  }

  // Starts a copy-then-delete run of "in" in a child process that stops with
  // every copy made and flushed, before the first source is deleted, until
  // go is sent; stopped is sent then. Returns the child's pid.
  pid_t StartStoppedRun(const Signal& stopped, const Signal& go) {
    MemoryPlanList list;
    fixture.Scan(list);
    const pid_t child = ::fork();
    if (child != 0) return child;
    FaultyFileSystem faulty;
    bool once = false;
    faulty.BeforeEachCall([&](FsCall kind) {
      if (kind != FsCall::kUnlinkAt || once) return;
      once = true;
      stopped.Send();
      go.Wait();
    });
    const SortRunOutcome outcome = fixture.Sort(kCopy, list, FileServices(faulty));
    ::_exit(!outcome.refused && outcome.moved == 3 ? 0 : 1);
  }

  static int ExitOf(pid_t child) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  UndoFixture fixture;
};

TEST_F(BesideAnotherRun, AnUndoOrASecondRunWaitsForTheRunInAnotherProcess) {
  const std::map<std::string, int> before = ContentsCounted(fixture.In());
  Signal stopped;
  Signal go;
  const pid_t child = StartStoppedRun(stopped, go);
  ASSERT_TRUE(stopped.Wait());

  // The journal of the run going on, as a second window would find it.
  std::vector<std::string> paths;
  const FileServices kernel;
  const JournalStore store(kernel, fixture.RunsFolder());
  ASSERT_TRUE(store.List(paths).Ok());
  ASSERT_EQ(paths.size(), 1u);
  const UndoCandidate candidate = store.FindUndoable();
  EXPECT_EQ(candidate.problem, JournalProblem::kInUse);
  EXPECT_EQ(candidate.path, paths[0]);

  // Undone all the same, from what its lines say so far.
  JournalContents journal;
  Status error;
  ASSERT_EQ(ReadJournal(kernel, paths[0], journal, error), JournalProblem::kNone);
  MemoryPlanList undoList;
  ListUndoRows(journal, undoList);
  MemoryProgressView undoView;
  const UndoInput input{paths[0], journal, kMove, "", nullptr};
  const UndoOutcome undone = RunUndo(input, store, undoList, undoView, kernel, fixture.Utf8());
  EXPECT_TRUE(undone.refused);
  EXPECT_EQ(undoView.messages, std::vector<std::string>{texts::kUndoInUse});

  // A second run of the same folder.
  MemoryPlanList secondList;
  fixture.Scan(secondList);
  MemoryProgressView secondView;
  SortRunInput second{fixture.In() + "/", secondList.Count(), kCopy, "", nullptr};
  second.journalFolder = fixture.RunsFolder();
  second.keepPlaces = fixture.places;
  const SortRunOutcome refused = RunSort(second, secondList, secondView, kernel, fixture.Utf8());
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(secondView.messages, std::vector<std::string>{texts::kFolderInUse});
  ASSERT_TRUE(store.List(paths).Ok());
  EXPECT_EQ(paths.size(), 1u) << "a refused run writes no journal";

  go.Send();
  EXPECT_EQ(ExitOf(child), 0);
  EXPECT_EQ(ContentsCounted(fixture.In()), before);
  EXPECT_FALSE(fixture.outer.Exists("in/apple"));

  // Once it is done, the undo takes it back.
  MemoryPlanList list;
  MemoryProgressView view;
  const UndoOutcome back = fixture.Undo(list, view);
  EXPECT_FALSE(back.refused);
  EXPECT_EQ(back.back, 3);
  EXPECT_EQ(ContentsCounted(fixture.In()), before);
  EXPECT_EQ(fixture.outer.ReadFile("in/apple"), "apple");
}

TEST_F(BesideAnotherRun, AnUndoGoingOnKeepsARunOfItsFolderAndItsJournalFromBeingPruned) {
  MemoryPlanList list;
  fixture.Scan(list);
  ASSERT_EQ(fixture.Sort(kMove, list).moved, 3);
  const UndoCandidate candidate = fixture.Candidate();
  ASSERT_EQ(candidate.problem, JournalProblem::kNone);

  // Held as an undo holds them while it runs.
  const FileServices kernel;
  const JournalStore store(kernel, fixture.RunsFolder());
  UndoClaim claim;
  ASSERT_TRUE(claim.ClaimJournal(store, candidate.path).Ok());
  ASSERT_TRUE(claim.ClaimFolder(kernel, candidate.contents.header).Ok());
  EXPECT_EQ(CheckUndoFolder(kernel, candidate.contents).Errno(), EBUSY);
  EXPECT_EQ(fixture.Candidate().problem, JournalProblem::kInUse);

  MemoryPlanList second;
  fixture.outer.WriteFile("in/damson", "damson");
  fixture.Scan(second);
  EXPECT_TRUE(fixture.Sort(kMove, second).refused);
  EXPECT_TRUE(fixture.outer.Exists("in/damson"));

  // Old journals go to make room, but not the one the undo writes.
  FolderHandle runs;
  ASSERT_TRUE(store.Open(runs).Ok());
  ASSERT_TRUE(store.Prune(runs, 1).Ok());
  std::vector<std::string> paths;
  ASSERT_TRUE(store.List(paths).Ok());
  EXPECT_EQ(paths, std::vector<std::string>{candidate.path});
}

TEST_F(BesideAnotherRun, ASourceStaysWhenItsCopyIsTakenAwayBeforeItGoes) {
  MemoryPlanList list;
  fixture.Scan(list);
  FaultyFileSystem faulty;
  bool committed = false;
  bool once = false;
  // As an undo in another window would, or the user: the copy goes while
  // its source waits, here once the next row's index folder is being made.
  faulty.BeforeEachCall([&](FsCall kind) {
    if (kind == FsCall::kRenameAt2) committed = true;
    if (kind != FsCall::kMkdirAt || !committed || once) return;
    once = true;
    ASSERT_EQ(::unlink((fixture.In() + "/" + list.ReadCell(0, kColumnIndexFolder) + "/apple").c_str()), 0);
  });
  const SortRunOutcome outcome = fixture.Sort(kCopy, list, FileServices(faulty));
  EXPECT_EQ(outcome.moved, 2);
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_EQ(list.ReadCell(0, kColumnResult), std::to_string(ENOENT));
  EXPECT_EQ(fixture.outer.ReadFile("in/apple"), "apple");
}

// Another program saves into the index folder (a new file renamed over the
// name, as editors do) just before the copy takes the name: with a file
// there that the run kept already, and with none.
TEST_F(BesideAnotherRun, AFileSavedJustBeforeTheCopyTakesTheNameIsKeptAndUndoBringsItBack) {
  for (const bool clash : {true, false}) {
    SCOPED_TRACE(clash ? "a file there before" : "no file there before");
    UndoFixture here;
    here.outer.WriteFile("in/apple", "new");
    MemoryPlanList list;
    here.Scan(list);
    const std::string index = here.In() + "/" + list.ReadCell(0, kColumnIndexFolder);
    if (clash) {
      here.outer.MakeFolder("in/" + list.ReadCell(0, kColumnIndexFolder));
      here.outer.WriteFile("in/" + list.ReadCell(0, kColumnIndexFolder) + "/apple", "old");
    }
    FaultyFileSystem faulty;
    bool once = false;
    faulty.BeforeEachCall([&](FsCall kind) {
      if (kind != FsCall::kRenameAt2 || once) return;
      once = true;
      here.outer.WriteFile("in/" + list.ReadCell(0, kColumnIndexFolder) + "/.saving", "saved");
      ASSERT_EQ(::rename((index + "/.saving").c_str(), (index + "/apple").c_str()), 0);
    });
    const SortRunOutcome outcome = here.Sort(kCopy, list, FileServices(faulty));
    EXPECT_EQ(outcome.moved, 1);
    EXPECT_EQ(testing::ReadFolderTree(index).at("apple").bytes, "new");
    EXPECT_EQ(ContentsCounted(here.outer / "Trash/files")["saved"], 1);

    MemoryPlanList undoList;
    MemoryProgressView view;
    EXPECT_EQ(here.Undo(undoList, view).back, 1);
    EXPECT_EQ(here.outer.ReadFile("in/apple"), "new");
    EXPECT_EQ(testing::ReadFolderTree(index).at("apple").bytes, "saved");
    // The file kept first stays in the trash: the save had replaced it.
    EXPECT_EQ(ContentsCounted(here.outer / "Trash/files")["old"], clash ? 1 : 0);
  }
}

// A folder whose lock failed for a cause (no lock records left, a lock
// server out of reach) cannot tell that no other run or undo holds it: the
// run refuses, saying why, and so does an undo. A file system that keeps no
// locks at all claims nothing and refuses nobody.
TEST_F(BesideAnotherRun, AFolderWhoseLockFailedForACauseIsNeitherSortedNorUndone) {
  struct Case {
    int error;
    bool refused;
  };
  for (const Case c : {Case{ENOLCK, true}, Case{EIO, true}, Case{EOPNOTSUPP, false}}) {
    SCOPED_TRACE(c.error);
    UndoFixture here;
    for (const char* name : {"apple", "berry"}) here.outer.WriteFile(std::string("in/") + name, name);
    const testing::FolderTree before = testing::ReadFolderTree(here.In());
    MemoryPlanList list;
    here.Scan(list);
    FaultyFileSystem faulty;
    faulty.FailNth(FsCall::kFlock, 1, c.error);  // the folder's, before the journal's
    MemoryProgressView view;
    SortRunInput input{here.In() + "/", list.Count(), kMove, "", nullptr};
    input.journalFolder = here.RunsFolder();

    const SortRunOutcome outcome = RunSort(input, list, view, FileServices(faulty), here.Utf8());

    EXPECT_EQ(outcome.refused, c.refused);
    EXPECT_EQ(outcome.moved, c.refused ? 0 : 2);
    if (c.refused) {
      EXPECT_EQ(testing::ReadFolderTree(here.In()), before);
      ASSERT_EQ(view.messages.size(), 1u);
      EXPECT_TRUE(view.messages[0].starts_with(texts::kFolderNotClaimed)) << view.messages[0];
      continue;
    }
    // The menu's look at the folder: a lock that failed is a folder in use,
    // never one away that the user would be asked to give up.
    FaultyFileSystem lookFaulty;
    lookFaulty.FailNth(FsCall::kFlock, 1, ENOLCK);
    EXPECT_EQ(CheckUndoFolder(FileServices(lookFaulty), here.Candidate().contents).Errno(), EBUSY);
    // The undo claims the journal, then the folder: the folder's lock fails.
    FaultyFileSystem undoFaulty;
    undoFaulty.FailNth(FsCall::kFlock, 2, ENOLCK);
    MemoryPlanList rows;
    MemoryProgressView undoView;
    const UndoOutcome undone = here.Undo(rows, undoView, FileServices(undoFaulty));
    EXPECT_TRUE(undone.refused);
    EXPECT_TRUE(here.outer.Exists("in/A/apple"));
    // Once the lock can be had, the undo goes.
    MemoryPlanList again;
    here.Undo(again, undoView);
    EXPECT_EQ(testing::ReadFolderTree(here.In()), before);
  }
}

// Two windows list the same folder; the first sorts it while the second waits
// at its question. The second then finds its files gone: it moves only what
// is still where it listed it, and each undo takes back its own run's files.
// A move that says ENOENT after it did its work moved its file all the same.
TEST_F(BesideAnotherRun, ARunOfFilesAnotherRunSortedFirstTakesNoneOfThemBack) {
  struct Case {
    const char* what;
    bool lostReply;  // the second run's one move does its work and says ENOENT
  };
  for (const Case c : {Case{"the move answers", false}, Case{"the move's reply is lost", true}}) {
    UndoFixture two;
    for (const char* name : {"apple", "berry"}) two.outer.WriteFile(std::string("in/") + name, name);
    MemoryPlanList first;
    two.Scan(first);
    two.outer.WriteFile("in/cherry", "cherry");
    MemoryPlanList second;
    ASSERT_EQ(two.Scan(second), 3);

    EXPECT_EQ(two.Sort(kMove, first).moved, 2) << c.what;
    const std::map<std::string, testing::TreeEntry> sortedFirst = testing::ReadFolderTree(two.In());
    FaultyFileSystem faulty;
    if (c.lostReply) {
      faulty.FailWhere(
          FsCall::kRenameAt2, [](const std::string& to) { return to == "cherry"; }, ENOENT,
          FaultTime::kAfterEffect);
    }
    const SortRunOutcome outcome = two.Sort(kMove, second, FileServices(faulty));
    EXPECT_FALSE(two.outer.Exists("in/cherry")) << c.what;
    for (int32_t row = 0; row < second.Count(); ++row) {
      const bool own = second.rows[row][0] == "cherry";
      const auto failure = second.failures.find(row);
      if (own) {
        EXPECT_EQ(failure, second.failures.end()) << c.what;
      } else {
        ASSERT_NE(failure, second.failures.end()) << c.what << ": " << second.rows[row][0];
        EXPECT_EQ(failure->second.error, ENOENT) << c.what;
      }
    }
    EXPECT_EQ(outcome.failures, 2) << c.what;
    EXPECT_EQ(outcome.moved, 1) << c.what;

    // The second run's undo: its own file alone comes back.
    MemoryPlanList undoList;
    MemoryProgressView undoView;
    const UndoOutcome undone = two.Undo(undoList, undoView);
    EXPECT_EQ(undone.back, 1) << c.what;
    EXPECT_EQ(undone.failures, 0) << c.what;
    EXPECT_EQ(two.outer.ReadFile("in/cherry"), "cherry") << c.what;
    EXPECT_EQ(testing::ReadFolderTree(two.In()), sortedFirst) << c.what;

    // The first run's undo still has its files to take back.
    MemoryPlanList firstUndoList;
    MemoryProgressView firstUndoView;
    const UndoOutcome firstUndone = two.Undo(firstUndoList, firstUndoView);
    EXPECT_EQ(firstUndone.back, 2) << c.what;
    EXPECT_EQ(firstUndone.failures, 0) << c.what;
    EXPECT_EQ(two.outer.ReadFile("in/apple"), "apple") << c.what;
    EXPECT_EQ(two.outer.ReadFile("in/berry"), "berry") << c.what;
  }
}

}  // namespace
}  // namespace zentabi
