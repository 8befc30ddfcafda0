// Journals damaged or made up: what the file cannot hold is not believed,
// and a damaged line loses only what it held.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "CraftingWriter.h"
#include "FolderTree.h"
#include "FsTestSupport.h"
#include "MemoryViews.h"
#include "UndoFixture.h"
#include "journal/JournalLines.h"
#include "journal/JournalWriter.h"
#include "run/Texts.h"
#include "undo/UndoClaim.h"
#include "undo/UndoWords.h"

namespace zentabi {
namespace {

using testing::CraftingWriter;
using testing::FileBytes;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::TempDir;
using testing::UndoFixture;
using testing::WriteBytes;

const Options kMove{kMoveDirectly, false, false};

// A direct move's journal of rows plan lines, its header saying rowCount.
std::string PlanJournal(const TempDir& dir, int32_t rowCount, int rows) {
  const std::string path = dir / "run.journal";
  const FileServices services;
  JournalPlanWriter writer(services);
  JournalHeader header;
  header.folder = dir.Path();
  header.codePage = "UTF-8";
  header.method = kMoveDirectly;
  header.rowCount = rowCount;
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
  EXPECT_TRUE(writer.BeginAhead(fd, header).Ok());
  for (int row = 0; row < rows; ++row) {
    FileIdentity identity;
    identity.device = 1;
    identity.inode = static_cast<ino_t>(row + 10);
    EXPECT_TRUE(writer.Plan("a-longer-file-name-" + std::to_string(row), "F", identity).Ok());
  }
  const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_TRUE(writer.Seal(folder).Ok());
  ::close(folder);
  EXPECT_TRUE(writer.Finish(JournalEnd::kFinished).Ok());
  return path;
}

// A header's row count of the largest int asked for memory no file could
// need: every undo aborted until the journal was removed.
TEST(CraftedJournalTest, CountsTheFileCannotHoldAreNotBelieved) {
  TempDir dir;
  const std::string path = PlanJournal(dir, INT32_MAX, 2);
  JournalContents contents;
  Status error;
  ASSERT_EQ(ReadJournal(FileServices(), path, contents, error), JournalProblem::kNone);
  EXPECT_EQ(contents.planned.Size(), 2u);
  EXPECT_EQ(contents.Remaining().size(), 2u);
  EXPECT_EQ(contents.unreadable, 0);

  // A summary saying more rows than the file has lines is counted through.
  std::string bytes = FileBytes(path);
  bytes += journal::SummaryLine(int64_t{1} << 40, 0, JournalEnd::kFinished);
  WriteBytes(path, bytes);
  JournalSummary summary;
  ASSERT_EQ(SummarizeJournal(FileServices(), path, summary, error), JournalProblem::kNone);
  EXPECT_EQ(summary.remaining, 2);

  // A negative count, or a method no run has, is a damaged header: refused.
  struct Header {
    int32_t method;
    int32_t rowCount;
  };
  for (const Header& crafted : {Header{kMoveDirectly, -1}, Header{7, 1}}) {
    JournalHeader header;
    header.folder = dir.Path();
    header.method = crafted.method;
    header.rowCount = crafted.rowCount;
    WriteBytes(path, journal::OpeningLines(header));
    EXPECT_EQ(ReadJournal(FileServices(), path, contents, error), JournalProblem::kDamaged);
    EXPECT_EQ(CheckJournal(FileServices(), path, error), JournalProblem::kDamaged);
  }
}

// Which of a journal's rows a stretch of bytes [from, to) touches.
std::vector<bool> RowsTouched(const std::string& bytes, size_t from, size_t to) {
  std::vector<bool> touched;
  for (size_t at = bytes.find("\nplan "); at != std::string::npos; at = bytes.find("\nplan ", at + 1)) {
    const size_t start = at + 1;
    const size_t end = bytes.find('\n', start) + 1;
    touched.push_back(start < to && end > from);
  }
  return touched;
}

TEST(DamagedJournalTest, AStretchOfZerosLosesOnlyTheRowsItTook) {
  TempDir dir;
  const std::string path = PlanJournal(dir, 300, 300);
  std::string bytes = FileBytes(path);
  ASSERT_GT(bytes.size(), 12288u);
  const std::vector<bool> touched = RowsTouched(bytes, 8192, 12288);
  ASSERT_EQ(touched.size(), 300u);
  int64_t lost = 0;
  for (bool row : touched) lost += row ? 1 : 0;
  ASSERT_GT(lost, 10);
  std::fill(bytes.begin() + 8192, bytes.begin() + 12288, '\0');
  // Lines after it still name their rows by number.
  bytes += journal::FailedLine(299, ENOENT);
  WriteBytes(path, bytes);

  JournalContents contents;
  Status error;
  ASSERT_EQ(CheckJournal(FileServices(), path, error), JournalProblem::kNone);
  ASSERT_EQ(ReadJournal(FileServices(), path, contents, error), JournalProblem::kNone);
  ASSERT_EQ(contents.planned.Size(), 300u);
  EXPECT_EQ(contents.unreadable, lost);
  std::vector<int64_t> expected;
  for (int row = 298; row >= 0; --row) {
    if (!touched[static_cast<size_t>(row)]) expected.push_back(row);
  }
  EXPECT_EQ(contents.Remaining(), expected);
  for (int64_t row : expected) {
    const JournalRecord record = contents.RecordAt(row);
    EXPECT_EQ(record.name, "a-longer-file-name-" + std::to_string(row));
    EXPECT_EQ(record.placed.inode, static_cast<ino_t>(row + 10));
  }
}

TEST(DamagedJournalTest, ADamagedRecordLineLosesThatRecordAlone) {
  struct Case {
    const char* label;
    bool lineGone;  // else one byte of it changed
  };
  for (const Case& test : {Case{"ByteChanged", false}, Case{"LineGone", true}}) {
    SCOPED_TRACE(test.label);
    TempDir dir;
    const std::string path = dir / "run.journal";
    {
      const FileServices services;
      CraftingWriter writer(services);
      JournalHeader header;
      header.folder = dir.Path();
      header.method = kCopyThenDelete;
      header.rowCount = 3;
      const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_TRUE(writer
                      .Begin(::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_APPEND | O_CLOEXEC, 0600),
                             folder, header)
                      .Ok());
      ::close(folder);
      for (const char* name : {"alpha", "beta", "gamma"}) {
        JournalRecord record;
        record.name = name;
        record.indexFolder = "A";
        record.placed.inode = 5;
        ASSERT_TRUE(writer.Record(record).Ok());
      }
      ASSERT_TRUE(writer.Undone({2}).Ok());
      ASSERT_TRUE(writer.Finish(JournalEnd::kFinished).Ok());
    }
    std::string bytes = FileBytes(path);
    const size_t start = bytes.find("record 1 ");
    if (test.lineGone) {
      bytes.erase(start, bytes.find('\n', start) + 1 - start);
    } else {
      bytes[start + 10] ^= 1;
    }
    WriteBytes(path, bytes);
    JournalContents contents;
    Status error;
    ASSERT_EQ(ReadJournal(FileServices(), path, contents, error), JournalProblem::kNone);
    EXPECT_EQ(contents.unreadable, 1);
    EXPECT_EQ(contents.Remaining(), std::vector<int64_t>{0});
    EXPECT_EQ(contents.RecordAt(0).name, "alpha");
  }
}

// The whole way: a real run of 300 files, its journal's bytes 8192-12287
// zeroed; undo brings back every file it can read and says how many it could
// not, and the question after it says so too.
TEST(DamagedJournalTest, UndoTakesBackWhatItCanReadAndSaysHowManyItCouldNot) {
  UndoFixture fixture;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "in/file-%03d.txt", i);
    fixture.outer.WriteFile(name, name);
  }
  ASSERT_EQ(fixture.ScanAndSort(kMove).moved, 300);
  const std::string path = fixture.Candidate().path;
  std::string bytes = FileBytes(path);
  ASSERT_GT(bytes.size(), 12288u);
  std::vector<bool> touched = RowsTouched(bytes, 8192, 12288);
  int64_t lost = 0;
  for (bool row : touched) lost += row ? 1 : 0;
  std::fill(bytes.begin() + 8192, bytes.begin() + 12288, '\0');
  WriteBytes(path, bytes);

  const UndoCandidate candidate = fixture.Candidate();
  ASSERT_EQ(candidate.problem, JournalProblem::kNone);
  EXPECT_EQ(candidate.unreadable, lost);
  EXPECT_NE(UndoQuestionWords(candidate.contents, fixture.Utf8()).find(UnreadableWords(lost)),
            std::string::npos);

  MemoryPlanList list;
  MemoryProgressView view;
  const UndoOutcome outcome = fixture.Undo(list, view);
  EXPECT_EQ(outcome.back, 300 - lost);
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(outcome.unreadable, lost);
  ASSERT_FALSE(view.messages.empty());
  EXPECT_EQ(view.messages.front(), texts::kUndoUnreadable);
  EXPECT_EQ(view.details.front(),
            texts::kUndoUnreadableCountBefore + std::to_string(lost) + texts::kUndoUnreadableCountAfter);
  int back = 0;
  for (const auto& [name, entry] : testing::ReadFolderTree(fixture.In())) {
    if (entry.kind == testing::TreeEntry::kFile && name.find('/') == std::string::npos) ++back;
  }
  EXPECT_EQ(back, 300 - lost);
  // What the undo's summary says: nothing left it can read.
  EXPECT_TRUE(fixture.Candidate().path.empty());
}

// A journal's "%00" would give a name the kernel reads cut short at the NUL:
// an index folder "..%00x" is "..", the chosen folder's parent. Such a line
// is no line undo can read; nothing outside the chosen folder is touched.
TEST(CraftedJournalTest, ANulInAFieldIsNoNameAndReachesNothing) {
  UndoFixture fixture;
  fixture.outer.WriteFile("in/a1", "a1");
  ASSERT_EQ(fixture.ScanAndSort(kMove).moved, 1);
  const std::string path = fixture.Candidate().path;
  fixture.outer.WriteFile("p1", "outside");
  const struct stat outside = testing::Lstat(fixture.outer / "p1");
  const struct stat chosen = testing::Lstat(fixture.In());
  JournalHeader header;
  header.folder = fixture.In();
  header.codePage = "UTF-8";
  header.method = kMoveDirectly;
  header.rowCount = 1;
  header.folderDevice = chosen.st_dev;
  header.folderInode = chosen.st_ino;
  WriteBytes(path, journal::OpeningLines(header) +
                       journal::PlanLine("p1", std::string("..\0x", 4), IdentityOf(outside)));

  JournalContents contents;
  Status error;
  ASSERT_EQ(ReadJournal(FileServices(), path, contents, error), JournalProblem::kNone);
  EXPECT_EQ(contents.unreadable, 1);
  MemoryPlanList list;
  MemoryProgressView view;
  const UndoCandidate candidate = fixture.Candidate();
  if (!candidate.path.empty()) fixture.Undo(list, view);
  EXPECT_EQ(fixture.outer.ReadFile("p1"), "outside");
  EXPECT_FALSE(fixture.outer.Exists("in/p1"));
  EXPECT_FALSE(IsEntryName(std::string("..\0x", 4)));
}

// The undo works in the folder it claimed, by its descriptor: the path
// turned to another folder after the claim leads it nowhere.
TEST(CraftedJournalTest, TheUndoWorksInTheFolderItClaimedNotItsPathAgain) {
  UndoFixture fixture;
  fixture.outer.WriteFile("in/a1", "a1");
  ASSERT_EQ(fixture.ScanAndSort(kMove).moved, 1);
  const UndoCandidate candidate = fixture.Candidate();
  const FileServices services;
  const JournalStore store(services, fixture.RunsFolder());
  UndoClaim claim;
  ASSERT_TRUE(claim.ClaimJournal(store, candidate.path).Ok());
  ASSERT_TRUE(claim.ClaimFolder(services, candidate.contents.header).Ok());
  ASSERT_EQ(::rename(fixture.In().c_str(), (fixture.outer / "in.old").c_str()), 0);
  fixture.outer.MakeFolder("in");

  MemoryPlanList list;
  ListUndoRows(candidate.contents, list);
  MemoryProgressView view;
  const UndoInput input{candidate.path, candidate.contents, kMove, "", nullptr, &claim};
  EXPECT_EQ(RunUndo(input, store, list, view, services, fixture.Utf8()).back, 1);
  EXPECT_EQ(fixture.outer.ReadFile("in.old/a1"), "a1");
  EXPECT_TRUE(fixture.outer.List("in").empty());
}

}  // namespace
}  // namespace zentabi
