/*
 * Checks the file system double that the engine's tests inject failures with, and the real one
 * behind it. Calls return zero or a positive result on success and a negative errno on failure,
 * injected or not. Armed failures count from the moment of arming, path rules last until a reset,
 * and calls that are not failed reach the kernel, so the tests compare return values, counters and
 * what is really on disk.
 */
#include "FaultyFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"

namespace zentabi {
namespace {

using testing::TempDir;

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  // Goes through the faulty object, so it counts as an fstatat and can be failed. The path is a
  // whole one, which is why rules meant for it search inside the path instead of comparing it.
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
  // A failure from the kernel counts as a call but not as an injected failure, hence the zero
  // further down.
  EXPECT_EQ(Look("missing"), -ENOENT);
  const int fd = m_faulty.OpenAt(AT_FDCWD, m_dir / "f", O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(m_faulty.Close(fd), 0);
  EXPECT_EQ(m_faulty.Calls(FsCall::kFstatAt), 2);
  EXPECT_EQ(m_faulty.Calls(FsCall::kOpenAt), 1);
  EXPECT_EQ(m_faulty.Calls(FsCall::kClose), 1);
  EXPECT_EQ(m_faulty.Calls(FsCall::kRead), 0);
  // Two looks, one open and one close.
  EXPECT_EQ(m_faulty.TotalCalls(), 4);
  EXPECT_EQ(m_faulty.InjectedFailures(), 0);
  m_faulty.Reset();
  EXPECT_EQ(m_faulty.Calls(FsCall::kFstatAt), 0);
  EXPECT_EQ(m_faulty.TotalCalls(), 0);
}

TEST_F(FaultyFileSystemTest, FailNthCountsFromTheMomentItIsArmed) {
  m_dir.WriteFile("f", "x");
  // Made before anything is armed, so it must not use up a place in either count.
  EXPECT_EQ(Look("f"), 0);
  m_faulty.FailNth(FsCall::kFstatAt, 2, EIO);
  m_faulty.FailNthOfAny(4, EACCES);
  std::vector<int> results;
  results.push_back(Look("f"));                                      // any 1, fstatat 1
  results.push_back(m_faulty.MkdirAt(AT_FDCWD, m_dir / "d", 0755));  // any 2
  results.push_back(Look("f"));                                      // any 3, fstatat 2
  results.push_back(Look("f"));                                      // any 4
  results.push_back(Look("f"));
  // A failed call still moves the overall count on: the EIO falls on call 3 of any kind, so the
  // next look is call 4 and gets EACCES. The last look succeeds because both failures are spent
  // after one hit.
  EXPECT_EQ(results, (std::vector<int>{0, 0, -EIO, -EACCES, 0}));
  EXPECT_EQ(m_faulty.InjectedFailures(), 2);
  EXPECT_TRUE(m_dir.Exists("d"));
}

TEST_F(FaultyFileSystemTest, FailWhereMatchesPathsAndRenameTargetsUntilReset) {
  m_dir.WriteFile("a", "x");
  auto isTarget = [](const std::string& path) { return path == "target"; };
  m_faulty.FailWhere(FsCall::kRenameAt2, isTarget, EXDEV);
  m_faulty.FailWhere(
      FsCall::kFstatAt, [](const std::string& path) { return path.find("hidden") != path.npos; }, ENOENT);
  const int dir = ::open(m_dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  // Asked twice because a path rule, unlike a counted failure, is not used up by its first hit.
  EXPECT_EQ(m_faulty.RenameAt2(dir, "a", dir, "target", 0), -EXDEV);
  EXPECT_EQ(m_faulty.RenameAt2(dir, "a", dir, "target", 0), -EXDEV);
  // Here "target" is the old name, and the rule looks at the new one. The ENOENT is the kernel's,
  // since the renames before never took place.
  EXPECT_EQ(m_faulty.RenameAt2(dir, "target", dir, "b", 0), -ENOENT);  // reaches the kernel
  // The file exists, so the ENOENT for it can come from the rule alone.
  m_dir.WriteFile("hidden", "x");
  EXPECT_EQ(Look("hidden"), -ENOENT);
  EXPECT_EQ(m_faulty.InjectedFailures(), 3);
  m_faulty.Reset();
  // "a" is still there to be moved, which also shows that the failed renames did not reach the
  // disk.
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
  // fcntl fails on a closed descriptor. Linux releases the descriptor even when close reports an
  // error, and the double has to do the same, or tests that count open descriptors would see a
  // leak that is not real.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

// The real calls, where they do more than pass arguments on.
TEST(PosixFileSystemTest, OpensCloseOnExecAndReadsWholeNamesAndTargets) {
  TempDir dir;
  // 255 bytes is the longest name that common Linux file systems take.
  const std::string longName(255, 'n');
  dir.WriteFile(longName, "x");
  dir.MakeFolder("sub");
  const std::string longTarget(3000, 't');
  dir.MakeLink("link", longTarget);
  FileSystem& fs = PosixFileSystem();

  const int fd = fs.OpenAt(AT_FDCWD, dir.Path(), O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(fd, 0);
  // The caller did not pass O_CLOEXEC; the call adds it, so descriptors do not leak into programs
  // started later.
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  // Listed twice through one descriptor: the second listing is whole too.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<RawDirEntry> entries;
    // Reading a directory moves the descriptor's offset to the end, so the second pass would come
    // back empty if the listing did not start from the beginning again.
    ASSERT_EQ(fs.ReadDir(fd, entries), 0);
    std::set<std::pair<std::string, int>> got;
    for (const RawDirEntry& entry : entries) got.emplace(entry.name, entry.type);
    // "." and ".." are still present at this level; the search in FileServices leaves them out.
    const std::set<std::pair<std::string, int>> expected = {
        {".", DT_DIR}, {"..", DT_DIR}, {longName, DT_REG}, {"sub", DT_DIR}, {"link", DT_LNK}};
    EXPECT_EQ(got, expected) << pass;
  }
  std::string target;
  EXPECT_EQ(fs.ReadLinkAt(fd, "link", target), 3000);
  EXPECT_EQ(target, longTarget);
  // readlink gives EINVAL for something that is not a link.
  EXPECT_EQ(fs.ReadLinkAt(fd, "sub", target), -EINVAL);
  EXPECT_EQ(fs.Close(fd), 0);

  std::vector<RawDirEntry> entries;
  EXPECT_EQ(fs.ReadDir(-1, entries), -EBADF);
}

TEST(PosixFileSystemTest, EveryCallHasItsOwnName) {
  std::set<std::string> names;
  for (int call = 0; call < static_cast<int>(FsCall::kCount); ++call) {
    names.insert(FsCallName(static_cast<FsCall>(call)));
  }
  // The set swallows duplicates, so a name used twice makes it smaller than kCount. The loop
  // relies on the calls being numbered from 0 without gaps, with kCount last.
  EXPECT_EQ(names.size(), static_cast<size_t>(FsCall::kCount));
  EXPECT_STREQ(FsCallName(FsCall::kRenameAt2), "renameat2");
}

}  // namespace
}  // namespace zentabi
