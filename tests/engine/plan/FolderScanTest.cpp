#include "plan/FolderScan.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "log/RunLog.h"

namespace zentabi {
namespace {

using ::testing::ElementsAre;
using testing::MemoryPlanList;
using testing::TempDir;

class FolderScanTest : public ::testing::Test {
 protected:
  int32_t Scan(const std::string& folderText, const CodePage& codePage) {
    return ScanFolder(folderText, list, services, codePage);
  }
  int32_t Scan() { return Scan(dir.FolderText(), *utf8); }

  TempDir dir;
  FileServices services;
  MemoryPlanList list;
  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
};

TEST_F(FolderScanTest, ListsFilesInNameOrderWithIndexFoldersAndLeavesPlainFoldersOut) {
  dir.WriteFile("readme.txt", "r");
  dir.WriteFile("7days.mp3", "7");
  dir.WriteFile("_temp.dat", "_");
  dir.WriteFile("あいう.txt", "a");
  dir.WriteFile(".hidden", "h");
  dir.MakeFolder("A");  // an index folder of an earlier run
  dir.MakeFolder("plain");

  EXPECT_EQ(Scan(), 5);
  EXPECT_THAT(list.Column(0), ElementsAre(".hidden", "7days.mp3", "readme.txt", "_temp.dat", "あいう.txt"));
  EXPECT_THAT(list.Column(1), ElementsAre(".H", "7", "R", "_T", "あ"));
  EXPECT_THAT(list.Column(2), ElementsAre("", "", "", "", ""));
  EXPECT_TRUE(list.startEnabled);
}

TEST_F(FolderScanTest, FoldersWithAnyFurtherAttributeAndLinksAreListedLikeFiles) {
  dir.MakeFolder("locked", 0555);
  dir.MakeFolder(".dotted");
  dir.MakeFolder("plain");
  dir.MakeLink("link", "plain");
  dir.MakeLink("dangling", "nowhere");

  // A leading "." makes no folder hidden: ".dotted" is left out like "plain".
  EXPECT_EQ(Scan(), 3);
  EXPECT_THAT(list.Column(0), ElementsAre("dangling", "link", "locked"));
  EXPECT_THAT(list.Column(1), ElementsAre("D", "L", "L"));
}

TEST_F(FolderScanTest, OnlyPlainFoldersGiveNoRowsAndLeaveStartAsItWas) {
  dir.MakeFolder("A");
  dir.MakeFolder("B");
  list.Add("stale", "S");

  EXPECT_EQ(Scan(), 0);
  EXPECT_TRUE(list.rows.empty());
  EXPECT_FALSE(list.startEnabled);
}

TEST_F(FolderScanTest, AFolderThatCannotBeSearchedListsNothing) {
  list.Add("stale", "S");
  EXPECT_EQ(Scan(dir / "missing/", *utf8), 0);
  EXPECT_TRUE(list.rows.empty());
  dir.WriteFile("file", "");
  EXPECT_EQ(Scan(dir / "file/", *utf8), 0);
}

TEST_F(FolderScanTest, RawBytesOfNamesAreKeptInEitherCodePage) {
  const std::string sjisName = "\x83\x5C\x83\x74\x83\x67.txt";  // ソフト.txt in code page 932
  const std::string brokenName = "\xFF\x80name";
  dir.WriteFile(sjisName, "");
  dir.WriteFile(brokenName, "");
  std::string longName(255, 'x');
  dir.WriteFile(longName, "");

  auto cp932 = MakeCodePage932();
  EXPECT_EQ(Scan(dir.FolderText(), *cp932), 3);
  EXPECT_THAT(list.Column(0), ElementsAre(longName, sjisName, brokenName));
  EXPECT_EQ(list.rows[1][1], "\x83\x5C");
}

TEST_F(FolderScanTest, ARelativeFolderTextIsTakenFromTheWorkingDirectory) {
  dir.MakeFolder("photos");
  dir.WriteFile("photos/b.jpg", "");
  testing::ScopedWorkingDirectory inside(dir.Path());
  EXPECT_EQ(Scan("photos/", *utf8), 1);
  EXPECT_THAT(list.Column(1), ElementsAre("B"));
}

TEST_F(FolderScanTest, TheRunLogIsLeftOutHoweverItsFolderIsNamedAndOnlyIt) {
  TempDir start;
  start.WriteFile("Zentabi.log", "log");
  start.WriteFile("b.jpg", "b");
  start.MakeFolder("sub");
  start.MakeLink("sub/up", "..");
  const std::string logPath = LogPathFor(start.Path());
  // Another file of the same name is no log of this process.
  dir.WriteFile("Zentabi.log", "someone else's");

  struct {
    const char* label;
    std::string folderText;
    std::vector<std::string> rows;
  } cases[] = {
      {"theStartFolder", start.FolderText(), {"b.jpg"}},
      {"throughALink", start / "sub/up/", {"b.jpg"}},
      {"anotherFolder", dir.FolderText(), {"Zentabi.log"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ScanFolder(c.folderText, list, services, *utf8, logPath), static_cast<int32_t>(c.rows.size()));
    EXPECT_EQ(list.Column(0), c.rows);
  }
  // Without a place for the log nothing is left out.
  EXPECT_EQ(ScanFolder(start.FolderText(), list, services, *utf8, LogPathFor("")), 2);
}

// A scan cancelled anywhere, whether in a call to the file system or between
// the rows it lists, ends as "cancelled" with no row, no flag and Start left
// alone; cancelled after its last call it is too late and lists everything.
class CancelledScanTest : public FolderScanTest {
 protected:
  void SetUp() override {
    dir.WriteFile("a.txt", "");
    dir.WriteFile("b.txt", "");
    dir.MakeFolder("A");  // an index folder holding a clash: looked into
    dir.WriteFile("A/a.txt", "");
    dir.MakeFolder("plain");
    dir.MakeLink("link", "plain");  // a link to a folder: followed
    dir.WriteFile("で.txt", "");
  }

  // Scans with cancel set at the nth file-system call (0: before the scan),
  // or when the nth row is appended.
  int32_t ScanCancelledAt(long call, int32_t row, long* calls = nullptr) {
    FaultyFileSystem faulty;
    ScanCancel cancel;
    long seen = 0;
    faulty.BeforeEachCall([&](FsCall) {
      if (++seen == call) cancel.Cancel();
    });
    if (call == 0) cancel.Cancel();
    CancellingList cancelling(cancel, row);
    const int32_t result = ScanFolder(dir.FolderText(), cancelling, FileServices(faulty), *utf8,
                                      std::string(), IndexLookup::kListFolder, &cancel);
    if (calls != nullptr) *calls = seen;
    list = cancelling;
    return result;
  }

  struct CancellingList : testing::MemoryPlanList {
    CancellingList(ScanCancel& toCancel, int32_t row) : cancel(toCancel), atRow(row) {}
    CancellingList& operator=(const CancellingList&) = delete;
    int32_t AppendRow(const std::string& fileName) override {
      const int32_t row = MemoryPlanList::AppendRow(fileName);
      if (row + 1 == atRow) cancel.Cancel();
      return row;
    }
    ScanCancel& cancel;
    int32_t atRow;
  };
};

TEST_F(CancelledScanTest, ACancelAtAnyCallOrRowLeavesNoPartialPlan) {
  long calls = 0;
  ASSERT_EQ(ScanCancelledAt(-1, -1, &calls), 4);
  const auto rows = list.rows;
  ASSERT_EQ(list.flags.size(), 2u);  // a.txt taken in A, the link to a folder
  ASSERT_GT(calls, 6);

  for (long call = 0; call <= calls; ++call) {
    SCOPED_TRACE("cancelled at call " + std::to_string(call));
    list.Add("stale", "S");
    EXPECT_EQ(ScanCancelledAt(call, -1), kScanCancelled);
    EXPECT_TRUE(list.rows.empty());
    EXPECT_TRUE(list.flags.empty());
    EXPECT_FALSE(list.startEnabled);
  }
  for (int32_t row = 1; row <= 4; ++row) {
    SCOPED_TRACE("cancelled at row " + std::to_string(row));
    EXPECT_EQ(ScanCancelledAt(-1, row), kScanCancelled);
    EXPECT_TRUE(list.rows.empty());
    EXPECT_TRUE(list.flags.empty());
    EXPECT_FALSE(list.startEnabled);
  }
  // Past its last call the scan has nothing left to stop.
  EXPECT_EQ(ScanCancelledAt(calls + 1, -1), 4);
  EXPECT_EQ(list.rows, rows);
}

// The home folder as the chosen folder: its runs folder and trash lie
// inside, a file system's trash and a run's backup folder beside the files.
// Plain ones are left out as any plain folder is; read-only ones, which
// would be rows, are not listed either, and each one left out is counted;
// other users' trash and links stay rows.
TEST_F(FolderScanTest, TheProgramsOwnFoldersAreLeftOutAndCounted) {
  const std::string uid = std::to_string(::geteuid());
  dir.MakeFolder(".local", 0555);
  dir.MakeFolder(".local/state");
  dir.MakeFolder(".config", 0555);
  dir.MakeFolder(".Trash-" + uid, 0555);
  dir.MakeFolder(".Trash", 0555);
  dir.MakeFolder(".zentabi-replaced-20261216-101010", 0555);
  dir.MakeFolder(".cache");
  dir.MakeFolder(".Trash-" + std::to_string(::geteuid() + 1), 0555);
  dir.MakeLink(".state-link", ".local/state");
  dir.WriteFile("note.txt", "n");
  dir.WriteFile(".Trash-file", "a file, not a trash");

  // Neither the runs folder nor the trash is made yet: the folders that
  // will hold them count, as they stand.
  const OwnFolders own(services, {dir / ".local/state/zentabi/runs", dir / ".config/data/Trash"},
                       ::geteuid());
  OwnFoldersLeftOut leftOut{own};
  EXPECT_EQ(
      ScanFolder(dir.FolderText(), list, services, *utf8, "", IndexLookup::kChooseByCost, nullptr, &leftOut),
      4);
  EXPECT_THAT(
      list.Column(kColumnName),
      ElementsAre(".state-link", ".Trash-" + std::to_string(::geteuid() + 1), ".Trash-file", "note.txt"));
  EXPECT_EQ(leftOut.count, 5);

  // Without them, as before.
  EXPECT_EQ(Scan(), 9);
}

// A home whose ~/.local is a link (dotfiles kept elsewhere): moved, the
// runs folder's path would lead nowhere, so the link stays too.
TEST_F(FolderScanTest, ALinkOnThePathToTheProgramsFoldersIsLeftOut) {
  dir.MakeFolder("dotfiles");
  dir.MakeFolder("dotfiles/local");
  dir.MakeFolder("home");
  dir.MakeLink("home/.local", "../dotfiles/local");
  dir.MakeLink("home/.other", "../dotfiles/local");
  dir.WriteFile("home/note.txt", "n");

  const OwnFolders own(services, {dir / "home/.local/state/zentabi/runs"}, ::geteuid());
  OwnFoldersLeftOut leftOut{own};
  EXPECT_EQ(
      ScanFolder(dir / "home/", list, services, *utf8, "", IndexLookup::kChooseByCost, nullptr, &leftOut), 2);
  EXPECT_THAT(list.Column(kColumnName), ElementsAre(".other", "note.txt"));
  EXPECT_EQ(leftOut.count, 1);
}

}  // namespace
}  // namespace zentabi
