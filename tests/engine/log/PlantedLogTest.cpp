// What another user leaves under the log's name in a shared start-up folder
// is never written, neither by a run's header nor by undo's appending: the
// log goes to the state folder instead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <ostream>

#include "OtherUser.h"
#include "SkipUnlessCi.h"
#include "TempDir.h"
#include "files/OwnFiles.h"
#include "log/RunLog.h"

namespace zentabi {
namespace {

using testing::EnsureOtherUser;
using testing::OtherUser;
using testing::TempDir;

// Read back after each planted case: a write that went through a link to the victim would change
// these bytes.
constexpr char kVictim[] = "victim: the user's shell start-up file\n";

// One way of occupying the log's name. The rows of kPlanted fill the fields by position, so a new
// field in the middle shifts every row.
struct LogTrap {
  const char* label;
  bool needsOtherUser;
  bool readsThePipe = false;
  // Puts something under the log's name in the shared folder; the victim
  // file lies beside it.
  std::function<void(const std::string& log, const std::string& victim, const OtherUser&)> plant;

  // GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
  // label.
  friend void PrintTo(const LogTrap& p, std::ostream* out) { *out << p.label; }
};

// The body reports success as 0, which symlink, mkfifo and mkdir already do. The assertion needs a
// function returning void, and a failure leaves only this function, not the test that called it.
void AsOther(const OtherUser& user, const std::function<int()>& body) {
  ASSERT_EQ(testing::RunAs(user, body), 0);
}

const LogTrap kPlanted[] = {
    {"linkToAFileOfTheUsers", true, false,
     [](const std::string& log, const std::string& victim, const OtherUser& other) {
       AsOther(other, [&] { return ::symlink(victim.c_str(), log.c_str()); });
     }},
    {"linkToNothingYet", true, false,
     [](const std::string& log, const std::string& victim, const OtherUser& other) {
       // The target does not exist, so opening the log with O_CREAT through this link would create
       // victim.new. The test looks for that name afterwards.
       AsOther(other, [&] { return ::symlink((victim + ".new").c_str(), log.c_str()); });
     }},
    {"pipeNobodyReads", true, false,
     [](const std::string& log, const std::string&, const OtherUser& other) {
       // With no reader, a plain open for writing blocks on a pipe, and one with O_NONBLOCK fails
       // with ENXIO.
       AsOther(other, [&] { return ::mkfifo(log.c_str(), 0666); });
     }},
    {"pipeSomeoneReads", true, true,
     [](const std::string& log, const std::string&, const OtherUser& other) {
       // The same pipe, but the test holds its reading end, so an open for writing would succeed
       // and the bytes would arrive there.
       AsOther(other, [&] { return ::mkfifo(log.c_str(), 0666); });
     }},
    {"anotherUsersFile", true, false,
     [](const std::string& log, const std::string&, const OtherUser& other) {
       AsOther(other, [&] {
         const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
         // The umask may strip write bits from the mode given to open, so fchmod sets 0666
         // exactly. Any failed step turns the result into 1.
         return fd >= 0 && ::write(fd, "theirs\n", 7) == 7 && ::fchmod(fd, 0666) == 0 ? 0 : 1;
       });
     }},
    {"ownFileAnyoneMayWrite", false, false,
     [](const std::string& log, const std::string&, const OtherUser&) {
       // A failed open hands -1 to close, which fails too, so one assertion covers both calls.
       ASSERT_EQ(::close(::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)), 0);
       ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
     }},
    {"ownFileAnotherUsersGroupMayWrite", true, false,
     [](const std::string& log, const std::string&, const OtherUser& other) {
       ASSERT_EQ(::close(::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)), 0);
       // A uid of -1 leaves the owner as it is; only the group changes.
       ASSERT_EQ(::chown(log.c_str(), static_cast<uid_t>(-1), other.gid), 0);
       ASSERT_EQ(::chmod(log.c_str(), 0664), 0);
     }},
    {"folder", true, false,
     [](const std::string& log, const std::string&, const OtherUser& other) {
       AsOther(other, [&] { return ::mkdir(log.c_str(), 0777); });
     }},
};

struct StandsThere {
  struct stat st {};
  std::string bytes;  // a regular file's
};

// Uses lstat, so a link is described itself and not its target. When nothing is there the result
// stays zeroed and empty, so two looks at a missing path compare as the same.
StandsThere Look(const std::string& path) {
  StandsThere there;
  if (::lstat(path.c_str(), &there.st) != 0) return there;
  if (S_ISREG(there.st.st_mode)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    char buffer[256];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
      there.bytes.append(buffer, got);
    ::close(fd);
  }
  return there;
}

// The inode tells a file replaced by an equal one from the file left alone. For a link, the size
// is the length of its target's path.
bool Same(const StandsThere& a, const StandsThere& b) {
  return a.st.st_ino == b.st.st_ino && a.st.st_mode == b.st.st_mode && a.st.st_uid == b.st.st_uid &&
         a.st.st_size == b.st.st_size && a.bytes == b.bytes;
}

class PlantedLog : public ::testing::TestWithParam<std::tuple<LogTrap, LogWrite>> {
 protected:
  void SetUp() override {
    // The other user has to pass through this folder to reach "shared".
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    m_dir.MakeFolder("shared", 0777);
    // Anyone may create names here, but the sticky bit keeps users from removing or renaming each
    // other's. The separate chmod makes the mode exact whatever the umask.
    ASSERT_EQ(::chmod((m_dir / "shared").c_str(), 01777), 0);
    m_dir.WriteFile("shared/victim", kVictim, 0644);
  }

  // Declared before the two paths because they are built from it, and members are initialised in
  // declaration order.
  TempDir m_dir;
  const std::string m_start = m_dir / "shared";
  const std::string m_fallback = m_dir / "state/zentabi/Zentabi.log";
};

TEST_P(PlantedLog, IsLeftUntouchedAndTheLogGoesToTheStateFolder) {
  const auto& [planted, mode] = GetParam();
  std::optional<OtherUser> other = EnsureOtherUser();
  // The case with the user's own world-writable file still runs without the other user; its plant
  // ignores the empty OtherUser passed below.
  if (planted.needsOtherUser && !other) SKIP_UNLESS_CI("needs root and the user zentabi-other");
  const std::string log = LogPathFor(m_start);
  planted.plant(log, m_start + "/victim", other.value_or(OtherUser{}));
  // Taken before the log is opened, to be compared with a second look after the writing.
  const StandsThere before = Look(log);
  // A reader of the pipe would see any byte written into it.
  const int reader = planted.readsThePipe ? ::open(log.c_str(), O_RDONLY | O_NONBLOCK) : -1;

  FileServices services;
  auto codePage = MakeCodePageUtf8();
  RunLog runLog(services, log, *codePage, m_fallback);
  // A pipe held the run here for good, deaf to SIGTERM; now it answers at once.
  const Status opened = mode == LogWrite::kTruncate ? runLog.Start("x/") : runLog.Continue("x/");
  ASSERT_TRUE(opened.Ok()) << opened.Errno();
  ASSERT_TRUE(runLog.WriteLogLine("x;id>PWNED;#", "X", LOG_MOVED).Ok());

  EXPECT_EQ(runLog.Path(), m_fallback);
  EXPECT_TRUE(Same(Look(log), before));
  EXPECT_EQ(Look(m_start + "/victim").bytes, kVictim);
  EXPECT_NE(::access((m_start + "/victim.new").c_str(), F_OK), 0);
  // SetUp makes no state folder, so the fallback log starts empty, and truncating and appending
  // must give the same bytes: the header, CRLF, then the one line.
  EXPECT_EQ(Look(m_fallback).bytes, "x/\r\n" + runLog.FormatLine("x;id>PWNED;#", "X", LOG_MOVED));
  if (reader >= 0) {
    char byte;
    // 0 means no writer has the pipe open and -1 that there is nothing to read yet; only a byte
    // that was written gives 1.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
  }
}

// Eight planted things times two ways of opening make sixteen tests, with names such as folder_run
// and folder_undo.
INSTANTIATE_TEST_SUITE_P(RunAndUndo, PlantedLog,
                         ::testing::Combine(::testing::ValuesIn(kPlanted),
                                            ::testing::Values(LogWrite::kTruncate, LogWrite::kAppend)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).label) +
                                  (std::get<1>(param.param) == LogWrite::kTruncate ? "_run" : "_undo");
                         });

// The user's own log, private, readable by all or writable by the user's own
// group alone, is written where it stands: truncated by a run, appended to
// by undo.
TEST(OwnLog, ItsOwnFileIsWrittenInPlace) {
  TempDir dir;
  FileServices services;
  auto codePage = MakeCodePageUtf8();
  const gid_t ownGroup = PrivateGroupOf(::geteuid());
  for (const mode_t mode : {0600, 0644, 0664}) {
    // A group-writable log counts as the user's own only where the user has a private group, so
    // 0664 is tried only then.
    if (mode == 0664 && ownGroup == kNoPrivateGroup) continue;
    dir.WriteFile("Zentabi.log", "old\r\n", mode);
    ASSERT_EQ(
        ::chown((dir / "Zentabi.log").c_str(), static_cast<uid_t>(-1), mode == 0664 ? ownGroup : ::getegid()),
        0);
    // Sets the exact mode, which the umask could have narrowed when the file was created.
    ASSERT_EQ(::chmod((dir / "Zentabi.log").c_str(), mode), 0);
    // Undo goes first so that its append has the old line to keep. The run then starts from "old"
    // and "u/" and must leave only "r/".
    RunLog undo(services, LogPathFor(dir.Path()), *codePage, dir / "state/Zentabi.log");
    ASSERT_TRUE(undo.Continue("u/").Ok());
    EXPECT_EQ(undo.Path(), LogPathFor(dir.Path()));
    EXPECT_EQ(dir.ReadFile("Zentabi.log"), "old\r\nu/\r\n");
    RunLog run(services, LogPathFor(dir.Path()), *codePage, dir / "state/Zentabi.log");
    ASSERT_TRUE(run.Start("r/").Ok());
    EXPECT_EQ(dir.ReadFile("Zentabi.log"), "r/\r\n");
    // The fallback must not even be created when the log beside it can be used.
    EXPECT_FALSE(dir.Exists("state"));
  }
}

// The state folder's log is held to the same rule: a link there is left
// alone too, and the log then has no place.
TEST(OwnLog, ALinkInTheStateFolderIsNotFollowedEither) {
  TempDir dir;
  dir.WriteFile("victim", kVictim);
  dir.MakeFolder("state", 0700);
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "state/Zentabi.log").c_str()), 0);
  // Both candidate places hold a link to the same victim, so neither Start nor Continue has
  // anywhere to write, and following either link would show in the victim's bytes.
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "Zentabi.log").c_str()), 0);
  FileServices services;
  auto codePage = MakeCodePageUtf8();
  RunLog log(services, LogPathFor(dir.Path()), *codePage, dir / "state/Zentabi.log");
  EXPECT_FALSE(log.Start("x/").Ok());
  EXPECT_FALSE(log.Continue("x/").Ok());
  EXPECT_EQ(dir.ReadFile("victim"), kVictim);
}

}  // namespace
}  // namespace zentabi
