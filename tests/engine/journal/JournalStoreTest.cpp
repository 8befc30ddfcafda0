// Where journals live and which one undo takes: the folder from the
// environment, made private; journals named by a run number so that they
// sort as runs were made, whatever the clock said;
// the oldest pruned and nothing else; only the user's own journals opened;
// and the newest journal with something left to undo found, past the empty
// and the fully undone ones but never past one that cannot be used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FaultyFileSystem.h"
#include "TempDir.h"
#include "journal/JournalStore.h"
#include "journal/JournalWriter.h"

namespace zentabi {
namespace {

using testing::TempDir;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Sets or removes an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

class JournalStoreTest : public ::testing::Test {
 protected:
  JournalStoreTest() : m_store(m_services, m_dir / "state/zentabi/runs") {}

  FolderHandle OpenRuns() {
    FolderHandle runs;
    EXPECT_TRUE(m_store.Open(runs).Ok());
    return runs;
  }

  // A journal begun at second seconds with one record per name, of which
  // the first undone come back.
  std::string WriteJournal(time_t second, std::vector<std::string> names, size_t undone = 0) {
    FolderHandle runs = OpenRuns();
    std::string path;
    int fd = -1;
    EXPECT_TRUE(m_store.Create(runs, path, fd).Ok());
    {
      JournalRecordWriter writer(m_services);
      JournalHeader header;
      header.folder = "/chosen";
      header.started = {second, 0};
      EXPECT_TRUE(writer.Begin(fd, runs.Fd(), header).Ok());
      for (const std::string& name : names) {
        JournalRecord record;
        record.name = name;
        EXPECT_TRUE(writer.Record(record).Ok());
      }
      EXPECT_TRUE(writer.Finish(JournalEnd::kFinished).Ok());
    }
    if (undone > 0) {
      EXPECT_TRUE(m_store.OpenForAppend(path, fd).Ok());
      JournalAppendWriter writer(m_services);
      EXPECT_TRUE(writer.Reopen(fd).Ok());
      EXPECT_TRUE(writer.BeginUndo({second + 1, 0}).Ok());
      for (size_t i = 0; i < undone; ++i) EXPECT_TRUE(writer.Undone(static_cast<int64_t>(i)).Ok());
      EXPECT_TRUE(writer.EndUndo(JournalEnd::kFinished).Ok());
    }
    return path;
  }

  std::vector<std::string> ListedNames() {
    std::vector<std::string> paths;
    EXPECT_TRUE(m_store.List(paths).Ok());
    std::vector<std::string> names;
    for (const std::string& path : paths) names.push_back(NameOf(path));
    return names;
  }

  TempDir m_dir;
  const FileServices m_services;
  JournalStore m_store;
};

TEST(JournalFolderTest, FromStateHomeElseHomeElseNone) {
  struct Case {
    const char* label;
    const char* xdgStateHome;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"StateHome", "/xdg/state", "/home/u", "/xdg/state/zentabi/runs"},
      {"StateHomeWithSlash", "/xdg/state/", "/home/u", "/xdg/state/zentabi/runs"},
      {"RelativeStateHomeIgnored", "xdg/state", "/home/u", "/home/u/.local/state/zentabi/runs"},
      {"EmptyStateHomeIgnored", "", "/home/u", "/home/u/.local/state/zentabi/runs"},
      {"NoStateHome", nullptr, "/home/u/", "/home/u/.local/state/zentabi/runs"},
      {"RelativeHome", nullptr, "home/u", ""},
      {"Neither", nullptr, nullptr, ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(JournalFolderFor(test.xdgStateHome, test.home), test.expected) << test.label;
  }

  {
    ScopedEnv state("XDG_STATE_HOME", "/from/env");
    EXPECT_EQ(JournalFolderFromEnvironment(), "/from/env/zentabi/runs");
  }
  // Without HOME, the password database says where home is (tests run as root).
  ScopedEnv state("XDG_STATE_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  EXPECT_EQ(JournalFolderFromEnvironment(), "/root/.local/state/zentabi/runs");
}

TEST_F(JournalStoreTest, OpenMakesMissingFoldersPrivateAndLeavesExistingOnes) {
  m_dir.MakeFolder("state", 0755);
  FolderHandle runs = OpenRuns();
  EXPECT_TRUE(runs.IsOpen());
  EXPECT_EQ(ModeOf(m_dir / "state"), 0755u);
  EXPECT_EQ(ModeOf(m_dir / "state/zentabi"), 0700u);
  EXPECT_EQ(ModeOf(m_dir / "state/zentabi/runs"), 0700u);

  std::string path;
  int fd = -1;
  ASSERT_TRUE(m_store.Create(runs, path, fd).Ok());
  ::close(fd);
  EXPECT_EQ(path, m_dir / "state/zentabi/runs/run-00000000000000000001.journal");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_TRUE(OpenRuns().IsOpen());  // a second time, as it stands
}

TEST_F(JournalStoreTest, FolderNotPrivatelyTheUsersIsRefused) {
  const std::string runs = m_dir / "state/zentabi/runs";
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"OpenToOthers", [&] { ::chmod(runs.c_str(), 0755); }},
      {"OtherOwner", [&] { ASSERT_EQ(::chown(runs.c_str(), 4321, -1), 0); }},
      {"Link",
       [&] {
         ::rmdir(runs.c_str());
         m_dir.MakeFolder("elsewhere", 0700);
         m_dir.MakeLink("state/zentabi/runs", m_dir / "elsewhere");
       }},
  };
  for (const auto& [label, change] : changes) {
    SCOPED_TRACE(label);
    OpenRuns();
    change();
    FolderHandle handle;
    EXPECT_EQ(m_store.Open(handle).Errno(), EPERM);
    EXPECT_FALSE(handle.IsOpen());
    std::vector<std::string> paths;
    EXPECT_EQ(m_store.List(paths).Errno(), EPERM);
    EXPECT_EQ(m_store.FindUndoable().problem, JournalProblem::kForeign);
    ::unlink(runs.c_str());
    ::chown(runs.c_str(), 0, -1);
    ::chmod(runs.c_str(), 0700);
  }
}

TEST_F(JournalStoreTest, NamesFollowTheRunNumberNotTheClockAndPruneKeepsRoomForOneMore) {
  EXPECT_TRUE(ListedNames().empty());  // before any run, not even the folder
  FolderHandle runs = OpenRuns();
  // Journals of earlier versions, named by the time their run began, one of
  // them by a clock years ahead: older than any numbered one all the same.
  const std::vector<std::string> dated = {"20261215T141820.123456789Z.journal",
                                          "20261215T141820.123456789Z_2.journal",
                                          "20990101T000000.000000000Z.journal"};
  for (const std::string& name : dated) m_dir.WriteFile("state/zentabi/runs/" + name, "", 0600);
  std::vector<std::string> made;
  // The clock jumps about: nine hours ahead, back, ahead again.
  const time_t now = 1797344300;
  for (const time_t second : {now + 9 * 3600, now, now + 1, now - 3600, now + 9 * 3600 + 1, now + 2, now + 3,
                              now + 4, now + 5, now + 6, now + 7, now + 8}) {
    made.push_back(NameOf(WriteJournal(second, {})));
  }
  EXPECT_EQ(made.front(), "run-00000000000000000001.journal");
  EXPECT_EQ(made.back(), "run-00000000000000000012.journal");
  const std::vector<std::string> foreign = {"notes.txt", "20261215T141820.123456789Z.journal.bak",
                                            "20261215T1418.journal", "run-13.journal",
                                            "run-0000000000000000001x.journal"};
  for (const std::string& name : foreign) m_dir.WriteFile("state/zentabi/runs/" + name, "", 0600);

  std::vector<std::string> newestFirst(made.rbegin(), made.rend());
  newestFirst.insert(newestFirst.end(), dated.rbegin(), dated.rend());
  EXPECT_EQ(ListedNames(), newestFirst);

  ASSERT_TRUE(m_store.Prune(runs).Ok());
  EXPECT_EQ(ListedNames(),
            std::vector<std::string>(newestFirst.begin(), newestFirst.begin() + kJournalsKept - 1));
  for (const std::string& name : foreign) EXPECT_TRUE(m_dir.Exists("state/zentabi/runs/" + name)) << name;

  // A number taken meanwhile (another run beside this one) is passed over;
  // a gap below the highest is never filled.
  m_dir.WriteFile("state/zentabi/runs/run-00000000000000000013.journal", "", 0600);
  EXPECT_EQ(NameOf(WriteJournal(now, {})), "run-00000000000000000014.journal");
}

// A lock that failed for a cause claims nothing and cannot tell that no one
// holds the journal: a new journal so unclaimed is not used (another's prune
// could take it mid-run), and prune leaves an old one so unknown. A file
// system that keeps no locks claims nothing and refuses nobody.
TEST_F(JournalStoreTest, ALockThatFailedForACauseNeitherClaimsANewJournalNorLetsPruneTakeAnOldOne) {
  FolderHandle runs = OpenRuns();
  for (size_t i = 0; i < kJournalsKept; ++i) WriteJournal(1797344300 + static_cast<time_t>(i), {});
  const std::vector<std::string> before = ListedNames();
  struct Case {
    int error;
    bool claims;  // the lock counts as taken
  };
  for (const Case c : {Case{ENOLCK, false}, Case{EINTR, false}, Case{EOPNOTSUPP, true}, Case{EINVAL, true}}) {
    SCOPED_TRACE(c.error);
    FaultyFileSystem faulty;
    faulty.FailWhere(
        FsCall::kFlock, [](const std::string&) { return true; }, c.error);
    const FileServices services(faulty);
    const JournalStore store(services, m_dir / "state/zentabi/runs");
    FolderHandle faultyRuns;
    ASSERT_TRUE(store.Open(faultyRuns).Ok());
    ASSERT_TRUE(store.Prune(faultyRuns).Ok());
    EXPECT_EQ(ListedNames().size(), c.claims ? kJournalsKept - 1 : before.size());
    std::string path;
    int fd = -1;
    const Status created = store.Create(faultyRuns, path, fd);
    EXPECT_EQ(created.Ok(), c.claims);
    if (created.Ok()) {
      ::close(fd);
    } else {
      EXPECT_EQ(created.Errno(), c.error);
      EXPECT_EQ(fd, -1);
    }
    // A journal not to be claimed is not left behind.
    EXPECT_EQ(ListedNames().size(), c.claims ? kJournalsKept : before.size());
  }
}

TEST_F(JournalStoreTest, UndoOffersTheRunMadeLastWhateverTheClockSaid) {
  WriteJournal(1797344300 + 9 * 3600, {"ahead"});  // the hardware clock kept local time
  const std::string last = WriteJournal(1797344300, {"now"});
  const UndoCandidate candidate = m_store.FindUndoable();
  EXPECT_EQ(candidate.path, last);
  ASSERT_EQ(candidate.contents.Remaining().size(), 1u);
  EXPECT_EQ(candidate.contents.RecordAt(candidate.contents.Remaining()[0]).name, "now");
  EXPECT_EQ(m_store.FindUndoableSummary().path, last);
}

TEST_F(JournalStoreTest, OpenForAppendTakesOnlyTheUsersOwnPrivateJournal) {
  const std::string path = WriteJournal(1797344300, {"a"});
  int fd = -1;
  ASSERT_TRUE(m_store.OpenForAppend(path, fd).Ok());
  EXPECT_GE(fd, 0);
  ::close(fd);

  ::chmod(path.c_str(), 0640);
  EXPECT_EQ(m_store.OpenForAppend(path, fd).Errno(), EPERM);
  EXPECT_EQ(fd, -1);
  ::chmod(path.c_str(), 0600);
  const std::string link = m_dir / "state/zentabi/runs/20261215T141821.000000000Z.journal";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(m_store.OpenForAppend(link, fd).Errno(), EPERM);
}

TEST_F(JournalStoreTest, UndoTakesTheNewestJournalWithRecordsLeft) {
  EXPECT_TRUE(m_store.FindUndoable().path.empty());

  const std::string partlyUndone = WriteJournal(1797344300, {"a", "b", "c"}, 1);
  WriteJournal(1797344301, {"d", "e"}, 2);  // undone whole
  WriteJournal(1797344302, {});             // a run that moved nothing
  UndoCandidate candidate = m_store.FindUndoable();
  EXPECT_EQ(candidate.path, partlyUndone);
  EXPECT_EQ(candidate.problem, JournalProblem::kNone);
  ASSERT_EQ(candidate.contents.Remaining().size(), 2u);
  EXPECT_EQ(candidate.contents.RecordAt(candidate.contents.Remaining()[0]).name, "c");

  // A newer journal that cannot be used is still the one undo looks at.
  const std::string damaged = WriteJournal(1797344303, {"f", "g"});
  {
    std::string bytes;
    FILE* file = std::fopen(damaged.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    char buffer[4096];
    bytes.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
    std::fseek(file, static_cast<long>(bytes.find("\nheader ")) + 9, SEEK_SET);
    std::fputc('F', file);
    std::fclose(file);
  }
  candidate = m_store.FindUndoable();
  EXPECT_EQ(candidate.path, damaged);
  EXPECT_EQ(candidate.problem, JournalProblem::kDamaged);
}

}  // namespace
}  // namespace zentabi
