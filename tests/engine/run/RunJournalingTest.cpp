// What a run tells its journal: each file that moved and none that did not, the index folders it made, the
// folder as the kernel resolves it; a run that moved nothing leaves the run before it to undo; a journal that
// cannot be begun keeps the run from starting, and copy then delete stops when its journal breaks.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FolderTree.h"
#include "MemoryViews.h"
#include "files/ErrorWords.h"
#include "run/Texts.h"
#include "undo/UndoFixture.h"

namespace zentabi {
namespace {

using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::UndoFixture;

TEST(RunJournalingTest, RecordsOnlyWhatMovedWithTheFoldersItMadeUnderTheResolvedFolder) {
  for (const Options& options :
       {Options{kMoveDirectly, false, false}, Options{kCopyThenDelete, false, false}}) {
    SCOPED_TRACE(options.moveMethod == kCopyThenDelete ? "copy then delete" : "move directly");
    UndoFixture fixture;
    fixture.outer.WriteFile("in/apple.txt", "new apple");
    fixture.outer.WriteFile("in/banana.txt", "banana");
    fixture.outer.MakeFolder("in/A");
    fixture.outer.WriteFile("in/A/apple.txt", "old apple");
    // Reached through a link: the journal names the folder itself.
    fixture.outer.MakeLink("via", "in");
    MemoryPlanList list;
    ASSERT_EQ(fixture.Scan(list), 2);
    MemoryProgressView view;
    SortRunInput input{fixture.outer / "via/", list.Count(), options, "", nullptr};
    input.journalFolder = fixture.RunsFolder();
    input.keepPlaces = fixture.places;
    RunSort(input, list, view, FileServices(), fixture.Utf8());

    const UndoCandidate candidate = fixture.Candidate();
    ASSERT_EQ(candidate.problem, JournalProblem::kNone);
    const JournalContents& journal = candidate.contents;
    EXPECT_EQ(journal.header.folder, fixture.In());
    EXPECT_EQ(journal.header.method, options.moveMethod);
    EXPECT_EQ(journal.header.rowCount, 2);
    EXPECT_EQ(journal.runEnd, JournalEnd::kFinished);
    std::vector<std::string> names;
    const std::vector<int64_t> remaining = journal.Remaining();
    for (auto sequence = remaining.rbegin(); sequence != remaining.rend(); ++sequence) {
      const JournalRecord record = journal.RecordAt(*sequence);
      names.push_back(record.name);
      // A move cannot replace: apple's row failed, and the journal says so.
      if (options.moveMethod == kCopyThenDelete) {
        EXPECT_EQ(record.createdIndexFolder, record.indexFolder == "B") << record.name;
      }
      EXPECT_EQ(record.kept.has_value(), record.name == "apple.txt") << record.name;
    }
    // A move's plan holds every row, as the scan saw its file.
    EXPECT_EQ(journal.planned.Size(), options.moveMethod == kCopyThenDelete ? 0u : 2u);
    const std::vector<std::string> moved = options.moveMethod == kCopyThenDelete
                                               ? std::vector<std::string>{"apple.txt", "banana.txt"}
                                               : std::vector<std::string>{"banana.txt"};
    EXPECT_EQ(names, moved);
    // Only the index folder the run made is told of, once, as it stands; A was there before.
    ASSERT_EQ(journal.made.size(), 1u);
    EXPECT_EQ(journal.made[0].name, "B");
    struct stat made {};
    ASSERT_EQ(::lstat((fixture.In() + "/B").c_str(), &made), 0);
    EXPECT_EQ(journal.made[0].device, made.st_dev);
    EXPECT_EQ(journal.made[0].inode, made.st_ino);
  }
}

TEST(RunJournalingTest, ARunThatMovedNothingLeavesTheRunBeforeItToUndo) {
  UndoFixture fixture;
  fixture.outer.WriteFile("in/apple.txt", "apple");
  fixture.ScanAndSort(Options{kMoveDirectly, false, false});
  // Start over a list that is empty, then over a row that fails.
  MemoryPlanList empty;
  fixture.Sort(Options{kMoveDirectly, false, false}, empty);
  MemoryPlanList failing;
  failing.Add("gone.txt", "G");
  fixture.Sort(Options{kMoveDirectly, false, false}, failing);

  // The run of no rows wrote no journal.
  std::vector<std::string> journals;
  ASSERT_TRUE(JournalStore(FileServices(), fixture.RunsFolder()).List(journals).Ok());
  EXPECT_EQ(journals.size(), 2u);
  const UndoCandidate candidate = fixture.Candidate();
  ASSERT_EQ(candidate.problem, JournalProblem::kNone);
  EXPECT_EQ(candidate.path, journals.back());
  ASSERT_EQ(candidate.contents.Remaining().size(), 1u);
  EXPECT_EQ(candidate.contents.RecordAt(candidate.contents.Remaining()[0]).name, "apple.txt");
}

// Start over a folder gone empty since it was listed: nothing of the
// journals the user can still undo is pruned for a run of nothing.
TEST(RunJournalingTest, ARunOfNoRowsWritesNoJournalAndPrunesNone) {
  UndoFixture fixture;
  for (size_t run = 0; run < kJournalsKept; ++run) {
    fixture.outer.WriteFile("in/f" + std::to_string(run), "f");
    ASSERT_EQ(fixture.ScanAndSort(Options{kMoveDirectly, false, false}).moved, 1);
  }
  std::vector<std::string> before;
  ASSERT_TRUE(JournalStore(FileServices(), fixture.RunsFolder()).List(before).Ok());
  ASSERT_EQ(before.size(), kJournalsKept);

  MemoryPlanList empty;
  fixture.Sort(Options{kMoveDirectly, false, false}, empty);
  std::vector<std::string> after;
  ASSERT_TRUE(JournalStore(FileServices(), fixture.RunsFolder()).List(after).Ok());
  EXPECT_EQ(after, before);
}

// What the menu reads of the journals, without their records, names the
// journal undo takes and how many files it brings back.
TEST(RunJournalingTest, TheMenusSummaryAgreesWithTheWholeJournal) {
  UndoFixture fixture;
  const auto agree = [&](const char* when) {
    SCOPED_TRACE(when);
    const UndoCandidate whole = fixture.Candidate();
    const UndoCandidate summary = JournalStore(FileServices(), fixture.RunsFolder()).FindUndoableSummary();
    EXPECT_EQ(summary.path, whole.path);
    EXPECT_EQ(summary.problem, whole.problem);
    EXPECT_EQ(summary.remaining, whole.remaining);
    EXPECT_EQ(summary.contents.header.folder, whole.contents.header.folder);
    EXPECT_EQ(summary.contents.header.started.tv_nsec, whole.contents.header.started.tv_nsec);
  };
  agree("no journal");
  for (const char* name : {"a1", "a2", "b1", "c1\nwith a newline"})
    fixture.outer.WriteFile("in/" + std::string(name), name);
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 4);
  list.Add("gone.txt", "G");  // moves nothing: cancelled or never recorded
  fixture.Sort(Options{kMoveDirectly, false, false}, list);
  agree("after a run");
  // An undo that stops after two rows.
  std::atomic<int16_t> abort{0};
  MemoryPlanList rows;
  MemoryProgressView view;
  int told = 0;
  view.onLabel = [&](const std::string&) {
    if (++told == 2) abort = 1;
  };
  fixture.Undo(rows, view, FileServices(), Options{kMoveDirectly, false, false}, &abort);
  agree("after part of an undo");
  MemoryPlanList rest;
  fixture.Undo(rest, view);
  agree("after the whole undo");
}

// Fails the journal's writes or flushes, told apart from other files by the
// name its descriptor stands for, from the nth one on (1: the first).
class FailingJournal : public FaultyFileSystem {
 public:
  FailingJournal(FsCall kind, int from, int error) : m_kind(kind), m_from(from), m_error(error) {}

  ssize_t Write(int fd, const void* buffer, size_t size) override {
    if (Fails(FsCall::kWrite, fd)) return -m_error;
    return FaultyFileSystem::Write(fd, buffer, size);
  }
  int Fsync(int fd) override {
    if (Fails(FsCall::kFsync, fd)) return -m_error;
    return FaultyFileSystem::Fsync(fd);
  }

 private:
  bool Fails(FsCall kind, int fd) {
    if (kind != m_kind) return false;
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return !error && path.string().ends_with(".journal") && ++m_seen >= m_from;
  }

  const FsCall m_kind;
  const int m_from;
  const int m_error;
  std::atomic<int> m_seen{0};
};

std::vector<std::string> JournalsIn(const std::string& runs) {
  std::vector<std::string> journals;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(runs, error)) journals.push_back(entry.path());
  return journals;
}

struct BeginCase {
  const char* label;
  MoveMethod method;
  int error;
  // Arms fs; false when the runs folder is made to have no place instead.
  bool (*arm)(FaultyFileSystem& fs, int error);
};

bool NoPlace(FaultyFileSystem&, int) {
  return false;
}
bool OpenFails(FaultyFileSystem& fs, int error) {
  fs.FailWhere(
      FsCall::kOpenAt, [](const std::string& path) { return path.ends_with(".journal"); }, error);
  return true;
}

void PrintTo(const BeginCase& c, std::ostream* out) {
  *out << c.label << (c.method == kMoveDirectly ? " move" : " copy");
}

std::string BeginCaseName(const ::testing::TestParamInfo<BeginCase>& param) {
  return std::string(param.param.label) + (param.param.method == kMoveDirectly ? "Move" : "Copy");
}

class JournalBeginTest : public ::testing::TestWithParam<BeginCase> {};

// The header (and a direct move's plan) cannot be made lasting: the run says
// why and does nothing, and leaves no journal that would stand for a run.
TEST_P(JournalBeginTest, AJournalThatCannotBeBegunKeepsTheRunFromStarting) {
  const BeginCase& c = GetParam();
  UndoFixture fixture;
  fixture.outer.WriteFile("in/apple.txt", "apple");
  fixture.outer.WriteFile("in/banana.txt", "banana");
  fixture.outer.MakeFolder("in/A");
  fixture.outer.WriteFile("in/A/apple.txt", "an older apple");
  const testing::FolderTree before = testing::ReadFolderTree(fixture.In());
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 2);
  std::unique_ptr<FaultyFileSystem> fs;
  if (c.label == std::string("write") || c.label == std::string("fsync")) {
    fs = std::make_unique<FailingJournal>(c.label[0] == 'w' ? FsCall::kWrite : FsCall::kFsync, 1, c.error);
  } else {
    fs = std::make_unique<FaultyFileSystem>();
  }
  std::string runs = fixture.RunsFolder();
  if (!c.arm(*fs, c.error)) {
    fixture.outer.WriteFile("state", "a file where the runs folder would go");
    runs = fixture.outer / "state/zentabi/runs";
  }
  MemoryProgressView view;
  SortRunInput input{fixture.In() + "/", list.Count(), Options{c.method, true, true}, fixture.LogPath(),
                     nullptr};
  input.journalFolder = runs;
  input.keepPlaces = fixture.places;

  const SortRunOutcome outcome = RunSort(input, list, view, FileServices(*fs), fixture.Utf8());

  EXPECT_TRUE(outcome.refused);
  EXPECT_TRUE(outcome.journalFailed);
  EXPECT_EQ(outcome.moved, 0);
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(list.Column(kColumnResult), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(testing::ReadFolderTree(fixture.In()), before);
  EXPECT_TRUE(fixture.TrashEmpty());
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_TRUE(view.messages[0].starts_with(texts::kJournalCannotBegin)) << view.messages[0];
  EXPECT_TRUE(view.messages[0].ends_with(ErrorWords(c.error))) << view.messages[0];
  EXPECT_TRUE(JournalsIn(runs).empty());
  // Nothing happened: no log, and none opened.
  EXPECT_FALSE(std::filesystem::exists(fixture.LogPath()));
  EXPECT_TRUE(view.opened.empty());
}

bool Unarmed(FaultyFileSystem&, int) {
  return true;
}

INSTANTIATE_TEST_SUITE_P(Causes, JournalBeginTest,
                         ::testing::Values(BeginCase{"noPlace", kMoveDirectly, ENOTDIR, NoPlace},
                                           BeginCase{"open", kMoveDirectly, EACCES, OpenFails},
                                           BeginCase{"write", kMoveDirectly, ENOSPC, Unarmed},
                                           BeginCase{"fsync", kMoveDirectly, EIO, Unarmed},
                                           BeginCase{"open", kCopyThenDelete, EACCES, OpenFails},
                                           BeginCase{"write", kCopyThenDelete, ENOSPC, Unarmed},
                                           BeginCase{"fsync", kCopyThenDelete, EIO, Unarmed}),
                         BeginCaseName);

// Every flush of the journal after its header fails: copy then delete stops
// before the next row, no source goes (its record never lasted), the rows
// after it are untold and untouched, and the user hears why once.
TEST(RunJournalingTest, CopyThenDeleteStopsBeforeTheNextRowWhenItsJournalBreaks) {
  UndoFixture fixture;
  for (const char* name : {"a1", "a2", "b1", "c1"}) fixture.outer.WriteFile(std::string("in/") + name, name);
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 4);
  FailingJournal fs(FsCall::kFsync, 2, EIO);
  MemoryProgressView view;
  SortRunInput input{fixture.In() + "/", list.Count(), Options{kCopyThenDelete, false, false}, "", nullptr};
  input.journalFolder = fixture.RunsFolder();
  input.keepPlaces = fixture.places;

  const SortRunOutcome outcome = RunSort(input, list, view, FileServices(fs), fixture.Utf8());

  EXPECT_TRUE(outcome.journalFailed);
  EXPECT_FALSE(outcome.refused);
  EXPECT_EQ(outcome.moved, 0);
  const std::vector<std::string> results = list.Column(kColumnResult);
  // The rows told come first, each failed with the journal's error; then the untold.
  size_t told = 0;
  while (told < results.size() && !results[told].empty()) {
    EXPECT_EQ(results[told], std::to_string(EIO)) << list.rows[told][0];
    ++told;
  }
  EXPECT_GE(told, 1u);
  EXPECT_LT(told, results.size());
  EXPECT_EQ(outcome.failures, static_cast<int32_t>(told));
  ASSERT_FALSE(view.messages.empty());
  EXPECT_TRUE(view.messages[0].starts_with(texts::kJournalBrokeRunStopped)) << view.messages[0];
  EXPECT_EQ(std::count_if(view.messages.begin(), view.messages.end(),
                          [](const std::string& m) { return m.starts_with(texts::kJournalBrokeRunStopped); }),
            1);
  for (size_t row = 0; row < results.size(); ++row) {
    const std::string& name = list.rows[row][0];
    EXPECT_EQ(fixture.outer.ReadFile("in/" + name), name) << "every source stays";
    if (row >= told) {
      EXPECT_TRUE(results[row].empty()) << name;
      EXPECT_FALSE(fixture.outer.Exists("in/" + list.rows[row][1] + "/" + name)) << name << " was copied";
    }
  }
}

// The index folder renamed away mid-run, the run makes it again for the
// next row: the journal hears of that one too, as it stands, so that undo
// can know it for one the run made.
TEST(RunJournalingTest, AnIndexFolderMadeAgainMidRunIsToldAndUndoRemovesIt) {
  UndoFixture fixture;
  fixture.outer.WriteFile("in/a1.txt", "one");
  fixture.outer.WriteFile("in/a2.txt", "two");
  MemoryPlanList list;
  ASSERT_EQ(fixture.Scan(list), 2);
  FaultyFileSystem faulty;
  bool renamed = false;
  faulty.BeforeEachCall([&](FsCall kind) {
    if (kind != FsCall::kMkdirAt || renamed || fixture.outer.Exists("in/a1.txt") ||
        !fixture.outer.Exists("in/A"))
      return;
    renamed = true;
    ASSERT_EQ(::rename((fixture.In() + "/A").c_str(), (fixture.In() + "/A-away").c_str()), 0);
  });
  EXPECT_EQ(fixture.Sort(Options{kMoveDirectly, false, false}, list, FileServices(faulty)).failures, 0);
  ASSERT_TRUE(renamed);
  ASSERT_TRUE(fixture.outer.Exists("in/A/a2.txt"));
  ASSERT_TRUE(fixture.outer.Exists("in/A-away/a1.txt"));
  const UndoCandidate candidate = fixture.Candidate();
  ASSERT_EQ(candidate.contents.made.size(), 2u);
  struct stat again {};
  ASSERT_EQ(::lstat((fixture.In() + "/A").c_str(), &again), 0);
  EXPECT_EQ(candidate.contents.made[1].inode, again.st_ino);

  // a2 comes back and the folder made again goes; a1 is not where the run
  // put it, and the folder it lies in stays.
  MemoryPlanList rows;
  MemoryProgressView view;
  EXPECT_EQ(fixture.Undo(rows, view).back, 1);
  EXPECT_EQ(fixture.outer.ReadFile("in/a2.txt"), "two");
  EXPECT_FALSE(fixture.outer.Exists("in/A"));
  EXPECT_TRUE(fixture.outer.Exists("in/A-away/a1.txt"));
}

}  // namespace
}  // namespace zentabi
