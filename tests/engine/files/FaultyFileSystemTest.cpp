/*
 * Tests the two FileSystem implementations that other tests build on. FaultyFileSystem passes
 * calls on, counts them and fails the chosen ones, either instead of the call or after its effect;
 * PosixFileSystem makes the real calls. Both report failure as a negative errno value, so an
 * injected error looks like one from the kernel and only InjectedFailures tells them apart. Faults
 * are armed first, then calls are made, and Reset clears both the counts and the faults.
 */
#include "FaultyFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "TempDir.h"

namespace zentabi {
namespace {

using testing::Lstat;
using testing::TempDir;

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  // Goes through m_faulty, so each look counts as one kFstatAt, whether or not the name exists.
  int Look(const std::string& name) {
    struct stat st;
    return m_faulty.FstatAt(AT_FDCWD, m_dir / name, st, AT_SYMLINK_NOFOLLOW);
  }

  TempDir m_dir;
  FaultyFileSystem m_faulty;
};

TEST_F(FaultyFileSystemTest, CountsByKindAndInTotalUntilReset) {
  m_dir.WriteFile("f", "x");
  EXPECT_EQ(Look("f"), 0);
  EXPECT_EQ(Look("missing"), -ENOENT);
  const int fd = m_faulty.OpenAt(AT_FDCWD, m_dir / "f", O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(m_faulty.Close(fd), 0);
  EXPECT_EQ(m_faulty.Calls(FsCall::kFstatAt), 2);
  EXPECT_EQ(m_faulty.Calls(FsCall::kOpenAt), 1);
  EXPECT_EQ(m_faulty.Calls(FsCall::kClose), 1);
  EXPECT_EQ(m_faulty.Calls(FsCall::kRead), 0);
  // Two looks, one open and one close. The look that found nothing is counted, but its ENOENT came
  // from the kernel and is no injected failure.
  EXPECT_EQ(m_faulty.TotalCalls(), 4);
  EXPECT_EQ(m_faulty.InjectedFailures(), 0);
  m_faulty.Reset();
  EXPECT_EQ(m_faulty.Calls(FsCall::kFstatAt), 0);
  EXPECT_EQ(m_faulty.TotalCalls(), 0);
}

TEST_F(FaultyFileSystemTest, FailNthCountsFromTheMomentItIsArmed) {
  m_dir.WriteFile("f", "x");
  EXPECT_EQ(Look("f"), 0);
  // The look above is not counted, so "2" means the second from here. The two faults count
  // separately: mkdirat advances the count of any call but not that of fstatat. Each fires once,
  // which is why the fifth result is 0 again.
  m_faulty.FailNth(FsCall::kFstatAt, 2, EIO);
  m_faulty.FailNthOfAny(4, EACCES);
  std::vector<int> results;
  results.push_back(Look("f"));                                      // any 1, fstatat 1
  results.push_back(m_faulty.MkdirAt(AT_FDCWD, m_dir / "d", 0755));  // any 2
  results.push_back(Look("f"));                                      // any 3, fstatat 2
  results.push_back(Look("f"));                                      // any 4
  results.push_back(Look("f"));
  EXPECT_EQ(results, (std::vector<int>{0, 0, -EIO, -EACCES, 0}));
  EXPECT_EQ(m_faulty.InjectedFailures(), 2);
  EXPECT_TRUE(m_dir.Exists("d"));
}

TEST_F(FaultyFileSystemTest, FailWhereMatchesPathsAndRenameTargetsUntilReset) {
  m_dir.WriteFile("a", "x");
  auto isTarget = [](const std::string& path) { return path == "target"; };
  // For a rename the predicate sees the new name. Unlike FailNth, this fault stays armed, so both
  // renames to "target" fail.
  m_faulty.FailWhere(FsCall::kRenameAt2, isTarget, EXDEV);
  m_faulty.FailWhere(
      FsCall::kFstatAt, [](const std::string& path) { return path.find("hidden") != path.npos; }, ENOENT);
  const int dir = ::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  EXPECT_EQ(m_faulty.RenameAt2(dir, "a", dir, "target", 0), -EXDEV);
  EXPECT_EQ(m_faulty.RenameAt2(dir, "a", dir, "target", 0), -EXDEV);
  // Here "target" is the old name, so no fault matches; the kernel answers ENOENT because the
  // refused renames never created it.
  EXPECT_EQ(m_faulty.RenameAt2(dir, "target", dir, "b", 0), -ENOENT);  // reaches the kernel
  m_dir.WriteFile("hidden", "x");
  EXPECT_EQ(Look("hidden"), -ENOENT);
  // Two renames and the look at "hidden". The kernel's own ENOENT is left out, though its value is
  // the same as the injected one.
  EXPECT_EQ(m_faulty.InjectedFailures(), 3);
  m_faulty.Reset();
  EXPECT_EQ(m_faulty.RenameAt2(dir, "a", dir, "target", 0), 0);
  EXPECT_TRUE(m_dir.Exists("target"));
  ::close(dir);
}

TEST_F(FaultyFileSystemTest, AFailedCloseStillReleasesTheDescriptor) {
  m_dir.WriteFile("f", "x");
  const int fd = m_faulty.OpenAt(AT_FDCWD, m_dir / "f", O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  m_faulty.FailNth(FsCall::kClose, 1, EIO);
  EXPECT_EQ(m_faulty.Close(fd), -EIO);
  // The descriptor must be gone although Close reported an error, as with Linux's own close; a
  // caller that tried again could close a number already reused.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

// The count includes ".", ".." and the descriptor opendir itself holds, so only the difference
// between two counts means anything. It is 0 if the folder cannot be opened.
size_t OpenDescriptorCount() {
  size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return 0;
  while (::readdir(dir)) ++count;
  ::closedir(dir);
  return count;
}

// Each call that changes the disk, failed after its effect: the caller hears
// the error, and the disk shows the work done.
TEST_F(FaultyFileSystemTest, AFaultAfterTheEffectReportsTheErrorOfAFinishedCall) {
  // "call" performs one operation on the folder or file descriptor and returns its result; "done"
  // looks at the disk without going through the faulty object.
  struct Case {
    const char* what;
    FsCall kind;
    std::function<long(FileSystem& fs, int dir, int fd)> call;
    std::function<bool(const TempDir& dir)> done;
  };
  const Case cases[] = {
      {"mkdirat", FsCall::kMkdirAt, [](FileSystem& fs, int dir, int) { return fs.MkdirAt(dir, "d", 0755); },
       [](const TempDir& dir) { return dir.Exists("d"); }},
      {"renameat2", FsCall::kRenameAt2,
       [](FileSystem& fs, int dir, int) { return fs.RenameAt2(dir, "f", dir, "g", RENAME_NOREPLACE); },
       [](const TempDir& dir) { return !dir.Exists("f") && dir.ReadFile("g") == "data"; }},
      {"linkat", FsCall::kLinkAt,
       [](FileSystem& fs, int dir, int) { return fs.LinkAt(dir, "f", dir, "g", 0); },
       [](const TempDir& dir) { return dir.ReadFile("f") == "data" && dir.ReadFile("g") == "data"; }},
      {"unlinkat", FsCall::kUnlinkAt, [](FileSystem& fs, int dir, int) { return fs.UnlinkAt(dir, "f", 0); },
       [](const TempDir& dir) { return !dir.Exists("f"); }},
      {"symlinkat", FsCall::kSymlinkAt,
       [](FileSystem& fs, int dir, int) { return fs.SymlinkAt("f", dir, "l"); },
       [](const TempDir& dir) { return dir.Exists("l"); }},
      {"openat creating", FsCall::kOpenAt,
       [](FileSystem& fs, int dir, int) { return fs.OpenAt(dir, "new", O_WRONLY | O_CREAT | O_EXCL, 0600); },
       [](const TempDir& dir) { return dir.Exists("new"); }},
      {"write", FsCall::kWrite, [](FileSystem& fs, int, int fd) { return fs.Write(fd, "more", 4); },
       [](const TempDir& dir) { return dir.ReadFile("f") == "datamore"; }},
      {"fchmod", FsCall::kFchmod, [](FileSystem& fs, int, int fd) { return fs.Fchmod(fd, 0600); },
       [](const TempDir& dir) { return (Lstat(dir / "f").st_mode & 07777) == 0600; }},
      {"fchown", FsCall::kFchown, [](FileSystem& fs, int, int fd) { return fs.Fchown(fd, 4321, 4321); },
       [](const TempDir& dir) { return Lstat(dir / "f").st_uid == 4321; }},
      {"fchownat", FsCall::kFchownAt,
       [](FileSystem& fs, int dir, int) { return fs.FchownAt(dir, "f", 4321, 4321, AT_SYMLINK_NOFOLLOW); },
       [](const TempDir& dir) { return Lstat(dir / "f").st_gid == 4321; }},
      {"fsetxattr", FsCall::kFsetxattr,
       [](FileSystem& fs, int, int fd) { return fs.Fsetxattr(fd, "user.test", "value", 0); },
       [](const TempDir& dir) {
         // Only a file system that refuses user attributes is excused.
         char value[16];
         // "value" is 5 bytes long.
         const ssize_t length = ::getxattr((dir / "f").c_str(), "user.test", value, sizeof value);
         return length == 5 || (length < 0 && errno == EOPNOTSUPP);
       }},
  };
  for (const Case& c : cases) {
    // A new folder for each row, since the calls rename, remove or change "f".
    TempDir dir;
    dir.WriteFile("f", "data");
    const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // O_APPEND puts "more" after the existing "data", which gives the "datamore" the write row
    // expects.
    const int file = ::open((dir / "f").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_GE(file, 0);
    FaultyFileSystem faulty;
    faulty.FailNth(c.kind, 1, EIO, FaultTime::kAfterEffect);
    const size_t descriptors = OpenDescriptorCount();
    EXPECT_EQ(c.call(faulty, folder, file), -EIO) << c.what;
    // Matters most for openat: the caller gets -EIO and never learns the number, so the new
    // descriptor has to be closed inside the faulty object.
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.what;
    EXPECT_TRUE(c.done(dir)) << c.what;
    EXPECT_EQ(faulty.InjectedFailures(), 1) << c.what;
    ::close(file);
    ::close(folder);
  }
}

TEST_F(FaultyFileSystemTest, EveryArmingCallTakesTheMomentOfTheFault) {
  m_dir.WriteFile("a", "x");
  m_dir.WriteFile("b", "x");
  m_dir.WriteFile("c", "x");
  // The first unlink takes this fault and uses it up, so the two predicates below decide the later
  // ones. The default moment is instead of the call, which is why only "c" survives.
  m_faulty.FailNthOfAny(1, ENOSPC, FaultTime::kAfterEffect);
  m_faulty.FailWhere(
      FsCall::kUnlinkAt, [](const std::string& path) { return path.ends_with("/b"); }, EIO,
      FaultTime::kAfterEffect);
  m_faulty.FailWhere(
      FsCall::kUnlinkAt, [](const std::string& path) { return path.ends_with("/c"); }, EIO);
  EXPECT_EQ(m_faulty.UnlinkAt(AT_FDCWD, m_dir / "a", 0), -ENOSPC);
  EXPECT_EQ(m_faulty.UnlinkAt(AT_FDCWD, m_dir / "b", 0), -EIO);
  EXPECT_EQ(m_faulty.UnlinkAt(AT_FDCWD, m_dir / "c", 0), -EIO);
  EXPECT_EQ(m_dir.List(), std::vector<std::string>{"c"});

  // A listing failed after its effect holds what was read; one failed instead
  // of the call holds nothing.
  const int dir = ::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  DirListing entries;
  m_faulty.FailNth(FsCall::kReadDir, 1, EIO, FaultTime::kAfterEffect);
  // Counted from the same moment as the fault above, so it falls on the second ReadDir; the first
  // one counts although it failed.
  m_faulty.FailNth(FsCall::kReadDir, 2, EIO);
  EXPECT_EQ(m_faulty.ReadDir(dir, entries), -EIO);
  EXPECT_EQ(entries.size(), 3u);  // ".", ".." and "c"
  EXPECT_EQ(m_faulty.ReadDir(dir, entries), -EIO);
  // The three entries of the first listing must not remain in the caller's object.
  EXPECT_TRUE(entries.empty());
  ::close(dir);
}

// The real calls, where they do more than pass arguments on.
TEST(PosixFileSystemTest, OpensCloseOnExecAndReadsWholeNamesAndTargets) {
  TempDir dir;
  const std::string longName(255, 'n');
  dir.WriteFile(longName, "x");
  dir.MakeFolder("sub");
  const std::string longTarget(3000, 't');
  dir.MakeLink("link", longTarget);
  FileSystem& fs = PosixFileSystem();

  // O_CLOEXEC is not passed here; the implementation has to add it for the check below to hold.
  const int fd = fs.OpenAt(AT_FDCWD, dir.Path(), O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  // Listed twice through one descriptor: the second listing is whole too.
  for (int pass = 0; pass < 2; ++pass) {
    DirListing entries;
    ASSERT_EQ(fs.ReadDir(fd, entries), 0);
    // A set, because the kernel promises no order of entries.
    std::set<std::pair<std::string, int>> got;
    for (const RawDirEntry& entry : entries) got.emplace(entry.name, entry.type);
    const std::set<std::pair<std::string, int>> expected = {
        {".", DT_DIR}, {"..", DT_DIR}, {longName, DT_REG}, {"sub", DT_DIR}, {"link", DT_LNK}};
    EXPECT_EQ(got, expected) << pass;
  }
  std::string target;
  // The result is the length of the target, and 3000 bytes must arrive uncut.
  EXPECT_EQ(fs.ReadLinkAt(fd, "link", target), 3000);
  EXPECT_EQ(target, longTarget);
  // Reading a target from something that is not a link fails with EINVAL.
  EXPECT_EQ(fs.ReadLinkAt(fd, "sub", target), -EINVAL);
  EXPECT_EQ(fs.Close(fd), 0);

  DirListing entries;
  EXPECT_EQ(fs.ReadDir(-1, entries), -EBADF);
}

TEST(PosixFileSystemTest, ReadsEveryExtendedAttributeWhole) {
  TempDir dir;
  dir.WriteFile("f", "x");
  dir.WriteFile("bare", "x");
  const std::string big(3000, 'v');
  if (::setxattr((dir / "f").c_str(), "user.big", big.data(), big.size(), 0) != 0 && errno == EOPNOTSUPP) {
    GTEST_SKIP() << "the temporary folder's file system refuses user attributes";
  }
  ASSERT_EQ(::setxattr((dir / "f").c_str(), "user.empty", "", 0, 0), 0);
  FileSystem& fs = PosixFileSystem();
  const int fd = fs.OpenAt(AT_FDCWD, dir / "f", O_RDONLY, 0);
  const int bare = fs.OpenAt(AT_FDCWD, dir / "bare", O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_GE(bare, 0);

  std::vector<std::string> names;
  ASSERT_EQ(fs.Flistxattr(fd, names), 0);
  // Compared as sets, since the order of attribute names is not fixed.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"user.big", "user.empty"}));
  // Starts with other content to show that each read replaces the string; the empty attribute must
  // likewise clear the 3000 bytes before it.
  std::string value = "stale";
  EXPECT_EQ(fs.Fgetxattr(fd, "user.big", value), 0);
  EXPECT_EQ(value, big);
  EXPECT_EQ(fs.Fgetxattr(fd, "user.empty", value), 0);
  EXPECT_EQ(value, "");
  EXPECT_EQ(fs.Fgetxattr(fd, "user.missing", value), -ENODATA);

  // "names" still holds two entries from the other file, and a file without attributes has to
  // leave it empty.
  EXPECT_EQ(fs.Flistxattr(bare, names), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(fs.Fsetxattr(bare, "user.new", big, XATTR_CREATE), 0);
  // XATTR_CREATE must reach the kernel: without it the second call would overwrite the value and
  // return 0.
  EXPECT_EQ(fs.Fsetxattr(bare, "user.new", big, XATTR_CREATE), -EEXIST);
  EXPECT_EQ(fs.Fgetxattr(bare, "user.new", value), 0);
  EXPECT_EQ(value, big);
  fs.Close(bare);
  fs.Close(fd);
}

TEST(PosixFileSystemTest, EveryCallHasItsOwnName) {
  std::set<std::string> names;
  // Relies on kCount being the last enumerator and on the values running from 0 without gaps.
  for (int call = 0; call < static_cast<int>(FsCall::kCount); ++call) {
    names.insert(FsCallName(static_cast<FsCall>(call)));
  }
  // Two calls sharing a name would make the set smaller than kCount.
  EXPECT_EQ(names.size(), static_cast<size_t>(FsCall::kCount));
  EXPECT_STREQ(FsCallName(FsCall::kRenameAt2), "renameat2");
}

}  // namespace
}  // namespace zentabi
