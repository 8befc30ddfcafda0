/*
 * Runs the replacing copy of FileServices on real files in a temporary folder and checks the
 * result, the identity it reports and what a failure leaves behind. The fixture keeps one source
 * and one destination folder open, and its helper copies a name from the one to the other, leaving
 * the source's identity in a shared member that a later delete can use. Failures come from a
 * FaultyFileSystem that is armed before the copy and asked for its call counts afterwards. The
 * order of calls matters: the source is opened before the temporary file, the copy is flushed
 * before the rename, and the folder is flushed after it. One test fills a small tmpfs instead, so
 * that the disk-full error comes from the kernel.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FileServices.h"
#include "FsTestSupport.h"
#include "SmallTmpfs.h"
#include "TempDir.h"

namespace zentabi {
namespace {

using testing::Lstat;
using testing::OpenDescriptorCount;
using testing::SmallTmpfs;
using testing::TempDir;

// A moment in the past with nanoseconds that are not zero: a copy left with the current time fails
// the comparison, and so does one that kept whole seconds alone.
constexpr struct timespec kSourceTime = {1'000'000'000, 123'456'789};

// readlink writes no terminating zero and returns the length, so the string starts at 4096 bytes
// and is cut to that length. A failed call gives an empty string, which is why the tests also
// check that the copy is a link.
std::string LinkTarget(const std::string& path) {
  std::string target(4096, '\0');
  ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  target.resize(length < 0 ? 0 : static_cast<size_t>(length));
  return target;
}

// UTIME_OMIT keeps the access time as it is, and the no-follow flag makes a link's own time change
// rather than its target's. A failed assertion here returns from this helper, not from the test
// that called it.
void SetModified(const std::string& path, struct timespec when) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Temporary copies are told by the start of their name: rfind with position 0 matches at the very
// front or not at all. A true result after a copy means that a temporary file was left behind.
bool HasTempNames(const TempDir& dir, const std::string& relative) {
  for (const std::string& name : dir.List(relative)) {
    if (name.rfind(".zentabi-", 0) == 0) return true;
  }
  return false;
}

// A source folder "src" holding "f" and a destination folder "dst" holding an
// older "f", both open.
class CopyReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir.MakeFolder("src");
    m_dir.MakeFolder("dst");
    m_dir.WriteFile("src/f", m_source, 0640);
    // Set after the file is written, since writing moves the modification time to the present.
    SetModified(m_dir / "src/f", kSourceTime);
    m_dir.WriteFile("dst/f", m_old);
    ASSERT_TRUE(m_services.OpenFolder(m_dir / "src", m_from).Ok());
    ASSERT_TRUE(m_services.OpenFolder(m_dir / "dst", m_to).Ok());
  }

  // Uses the two folders held by the fixture and overwrites m_copied on success, so after several
  // copies it describes the latest source. The services are a parameter so that a test can pass
  // ones built on a faulty file system.
  FsStatus Copy(const FileServices& services, const std::string& name = "f") {
    return services.CopyReplace(m_from, name, m_to, m_copied);
  }

  // Both files exactly as they were, and nothing else in the destination.
  void ExpectUntouched(const std::string& what) {
    EXPECT_EQ(m_dir.ReadFile("src/f"), m_source) << what;
    EXPECT_EQ(m_dir.ReadFile("dst/f"), m_old) << what;
    EXPECT_FALSE(HasTempNames(m_dir, "dst")) << what;
  }

  // Declared first and so destroyed last: the folder handles below are closed before the temporary
  // folder is cleaned up.
  TempDir m_dir;
  // 70,003 bytes with an ending unlike the rest, so a copy that stops early or loses its tail does
  // not compare equal.
  const std::string m_source = std::string(70'000, 's') + "end";
  const std::string m_old = "old destination";
  FileServices m_services;
  FolderHandle m_from, m_to;
  FileIdentity m_copied;
};

TEST_F(CopyReplaceTest, ReplacesTheDestinationKeepingModeAndModificationTime) {
  ASSERT_TRUE(Copy(m_services).Ok());
  EXPECT_EQ(m_dir.ReadFile("dst/f"), m_source);
  EXPECT_EQ(m_dir.ReadFile("src/f"), m_source);
  const struct stat copy = Lstat(m_dir / "dst/f");
  EXPECT_EQ(copy.st_mode & 07777, 0640u);
  EXPECT_EQ(copy.st_mtim.tv_sec, kSourceTime.tv_sec);
  EXPECT_EQ(copy.st_mtim.tv_nsec, kSourceTime.tv_nsec);
  EXPECT_FALSE(HasTempNames(m_dir, "dst"));

  // The identity handed back belongs to the source, not to the new file: the copy has an inode of
  // its own, and the comparison with src/f would fail if it were reported instead.
  const struct stat source = Lstat(m_dir / "src/f");
  EXPECT_EQ(m_copied.device, source.st_dev);
  EXPECT_EQ(m_copied.inode, source.st_ino);
  EXPECT_EQ(m_copied.size, source.st_size);
  EXPECT_EQ(m_copied.modified.tv_sec, kSourceTime.tv_sec);
  EXPECT_EQ(m_copied.modified.tv_nsec, kSourceTime.tv_nsec);
  // This is how a move across file systems ends: the identity from the copy goes straight to the
  // delete, which accepts it because the source has not changed since.
  EXPECT_TRUE(m_services.DeleteIfUnchanged(m_from, "f", m_copied).Ok());
}

TEST_F(CopyReplaceTest, CopiesEverySizeInTheKernelAndByReadWrite) {
  FaultyFileSystem noKernelCopy;
  // EXDEV from copy_file_range makes the copy fall back on read and write, so these services take
  // the second path for the same files.
  noKernelCopy.FailWhere(
      FsCall::kCopyFileRange, [](const std::string&) { return true; }, EXDEV);
  struct Case {
    const char* what;
    size_t size;
  };
  // The last size is 3,145,728 + 17 = 3,145,745 bytes, so the copy does not end on a round block
  // boundary.
  const Case cases[] = {{"empty", 0}, {"one byte", 1}, {"several buffers", (size_t{3} << 20) + 17}};
  for (const Case& c : cases) {
    std::string bytes(c.size, '\0');
    // The pattern repeats after 251 bytes, a prime, so it does not line up with buffers of a power
    // of two: a block that is repeated, skipped or swapped changes the contents. It starts 0, 131,
    // 11.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    m_dir.WriteFile("src/g", bytes);
    for (const FileServices& services : {m_services, FileServices(noKernelCopy)}) {
      // Written anew for both services, so the second copy also has an old file to replace and
      // cannot pass on the bytes left by the first.
      m_dir.WriteFile("dst/g", "old");
      ASSERT_TRUE(Copy(services, "g").Ok()) << c.what;
      // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
      EXPECT_TRUE(m_dir.ReadFile("dst/g") == bytes) << c.what;
    }
  }
  // Shows that the fallback really ran; without it both rounds could have used the kernel copy and
  // still matched.
  EXPECT_GT(noKernelCopy.Calls(FsCall::kRead), 3);
}

TEST_F(CopyReplaceTest, DropsSetIdBitsTheCopyWouldNotDeserve) {
  // 06755 is set-user-id and set-group-id on top of 0755. The copy keeps the plain permission
  // bits, 0755, and loses the two others.
  ASSERT_EQ(::chmod((m_dir / "src/f").c_str(), 06755), 0);
  ASSERT_TRUE(Copy(m_services).Ok());
  EXPECT_EQ(Lstat(m_dir / "dst/f").st_mode & 07777, 0755u);
}

TEST_F(CopyReplaceTest, CopiesLinksAsLinks) {
  // 607 bytes and pointing nowhere: the copy must take the text of the link whole and cannot get
  // by with opening its target.
  const std::string longTarget = std::string(600, 'l') + "/target";
  m_dir.MakeLink("src/dangling", longTarget);
  m_dir.MakeLink("src/tofile", "f");
  // One link replaces an existing regular file, the other goes to a name that is free.
  m_dir.WriteFile("dst/dangling", "old");
  for (const char* name : {"dangling", "tofile"}) {
    ASSERT_TRUE(Copy(m_services, name).Ok()) << name;
    const std::string copy = m_dir / (std::string("dst/") + name);
    EXPECT_TRUE(S_ISLNK(Lstat(copy).st_mode)) << name;
    EXPECT_EQ(LinkTarget(copy), LinkTarget(m_dir / (std::string("src/") + name))) << name;
    // The identity is that of the link itself; following it would give the inode of src/f for
    // "tofile".
    EXPECT_EQ(m_copied.inode, Lstat(m_dir / (std::string("src/") + name)).st_ino) << name;
  }
  EXPECT_EQ(LinkTarget(m_dir / "dst/dangling"), longTarget);
  EXPECT_FALSE(HasTempNames(m_dir, "dst"));
  // m_copied still describes "tofile", the last one copied. Deleting by it removes the link and
  // must leave the file it points to.
  EXPECT_TRUE(m_services.DeleteIfUnchanged(m_from, "tofile", m_copied).Ok());
  EXPECT_EQ(m_dir.ReadFile("src/f"), m_source);
}

TEST_F(CopyReplaceTest, LeavesOtherNamesOfAHardLinkedDestinationAlone) {
  // Both names share one inode. The copy puts a new inode under "f" by renaming, so "keep" still
  // reaches the old bytes; writing into the existing file would have changed both.
  ASSERT_EQ(::link((m_dir / "dst/f").c_str(), (m_dir / "dst/keep").c_str()), 0);
  ASSERT_TRUE(Copy(m_services).Ok());
  EXPECT_EQ(m_dir.ReadFile("dst/f"), m_source);
  EXPECT_EQ(m_dir.ReadFile("dst/keep"), m_old);
}

TEST_F(CopyReplaceTest, RefusesSourcesThatAreNotFilesOrLinks) {
  m_dir.MakeFolder("src/folder");
  ASSERT_EQ(::mkfifo((m_dir / "src/fifo").c_str(), 0644), 0);
  m_dir.MakeFolder("dst/isfolder");
  m_dir.WriteFile("src/isfolder", "x");
  // Covers a wrong kind of source, a missing one, a destination that is a folder, and a name that
  // would leave the source folder.
  struct Case {
    const char* name;
    int error;
  };
  // A fifo is never opened, so nothing waits for a writer.
  const Case cases[] = {
      {"folder", EISDIR}, {"fifo", EINVAL}, {"missing", ENOENT}, {"isfolder", EISDIR}, {"..", EINVAL}};
  for (const Case& c : cases) {
    EXPECT_EQ(Copy(m_services, c.name).error, c.error) << c.name;
    ExpectUntouched(c.name);
  }
  // A plain file must not take the place of a folder, so the folder under the destination name is
  // still there.
  EXPECT_TRUE(S_ISDIR(Lstat(m_dir / "dst/isfolder").st_mode));
  EXPECT_FALSE(m_dir.Exists("dst/folder"));
  EXPECT_FALSE(m_dir.Exists("dst/fifo"));
}

TEST_F(CopyReplaceTest, AFailureAtAnyStepLeavesSourceAndOldDestinationWhole) {
  auto always = [](const std::string&) { return true; };
  // Files are opened by bare name relative to the folder handle, so the prefix stands at the start
  // of the path. This matches the temporary file and leaves the opening of the source alone.
  auto temp = [](const std::string& path) { return path.rfind(".zentabi-", 0) == 0; };
  struct Case {
    const char* what;
    std::function<void(FaultyFileSystem&)> arm;
    int error;
  };
  // Follows the steps of a copy in their order. The first openat is the source's, the first fsync
  // and the first close are the copy's. Where a predicate matches on every attempt, as with EEXIST
  // for the temporary names, the retries must come to an end and hand that error back.
  const Case cases[] = {
      {"source look", [](auto& f) { f.FailNth(FsCall::kFstatAt, 1, EACCES); }, EACCES},
      {"source open", [](auto& f) { f.FailNth(FsCall::kOpenAt, 1, EACCES); }, EACCES},
      {"source fstat", [](auto& f) { f.FailNth(FsCall::kFstat, 1, EIO); }, EIO},
      {"temporary create", [&](auto& f) { f.FailWhere(FsCall::kOpenAt, temp, EACCES); }, EACCES},
      {"every temporary name taken", [&](auto& f) { f.FailWhere(FsCall::kOpenAt, temp, EEXIST); }, EEXIST},
      {"copy_file_range disk full", [](auto& f) { f.FailNth(FsCall::kCopyFileRange, 1, ENOSPC); }, ENOSPC},
      {"copy_file_range later", [](auto& f) { f.FailNth(FsCall::kCopyFileRange, 2, EIO); }, EIO},
      {"write disk full",
       [&](auto& f) {
         // The write is reached once copy_file_range is refused as unsupported. EOPNOTSUPP, ENOSYS
         // and EXDEV lead to the fallback, whereas ENOSPC and EIO from the same call end the copy.
         f.FailWhere(FsCall::kCopyFileRange, always, EOPNOTSUPP);
         f.FailNth(FsCall::kWrite, 1, ENOSPC);
       },
       ENOSPC},
      {"read fails",
       [&](auto& f) {
         f.FailWhere(FsCall::kCopyFileRange, always, ENOSYS);
         f.FailNth(FsCall::kRead, 1, EIO);
       },
       EIO},
      {"fchmod", [](auto& f) { f.FailNth(FsCall::kFchmod, 1, EPERM); }, EPERM},
      {"futimens", [](auto& f) { f.FailNth(FsCall::kFutimens, 1, EPERM); }, EPERM},
      {"fsync", [](auto& f) { f.FailNth(FsCall::kFsync, 1, EIO); }, EIO},
      {"close of the copy", [](auto& f) { f.FailNth(FsCall::kClose, 1, EIO); }, EIO},
      {"rename over", [](auto& f) { f.FailNth(FsCall::kRenameAt2, 1, EACCES); }, EACCES},
  };
  for (const Case& c : cases) {
    // A new object per case, so neither the counts nor an armed failure carry over to the next.
    FaultyFileSystem faulty;
    c.arm(faulty);
    const size_t descriptors = OpenDescriptorCount();
    EXPECT_EQ(Copy(FileServices(faulty)).error, c.error) << c.what;
    // Proves that the copy got as far as the armed step. It asks for at least one because a
    // FailWhere rule can hit several times, as when each temporary name is refused.
    EXPECT_GE(faulty.InjectedFailures(), 1) << c.what;
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.what;
    ExpectUntouched(c.what);
  }
}

TEST_F(CopyReplaceTest, AFailedFlushOfTheFolderIsReportedSoTheSourceIsKept) {
  FaultyFileSystem faulty;
  // The second flush is the folder's and comes after the rename, so the new file is already in
  // place when it fails. The error still has to be returned: the new name may not be on disk yet,
  // and a caller must not delete the source on the strength of it.
  faulty.FailNth(FsCall::kFsync, 2, EIO);  // the first flushes the copy
  EXPECT_EQ(Copy(FileServices(faulty)).error, EIO);
  EXPECT_EQ(m_dir.ReadFile("dst/f"), m_source);
  EXPECT_EQ(m_dir.ReadFile("src/f"), m_source);
  EXPECT_FALSE(HasTempNames(m_dir, "dst"));
}

TEST_F(CopyReplaceTest, ATakenTemporaryNameIsRetriedWithAnother) {
  FaultyFileSystem faulty;
  faulty.FailNth(FsCall::kOpenAt, 2, EEXIST);  // the first is the source
  ASSERT_TRUE(Copy(FileServices(faulty)).Ok());
  // One for the source, one for the name that was taken and one for the next name.
  EXPECT_EQ(faulty.Calls(FsCall::kOpenAt), 3);
  EXPECT_EQ(m_dir.ReadFile("dst/f"), m_source);
  EXPECT_FALSE(HasTempNames(m_dir, "dst"));
}

// Fails every call of a copy in turn: the outcome is the injected error or a
// success, and the files are either as before or the copy is complete.
TEST_F(CopyReplaceTest, SweepFailingEachCallInTurn) {
  m_dir.MakeLink("src/link", "f");
  struct Case {
    const char* what;
    std::string name;
    bool kernelCopy;
  };
  const Case cases[] = {{"kernel copy", "f", true}, {"read and write", "f", false}, {"link", "link", true}};
  for (const Case& c : cases) {
    FaultyFileSystem faulty;
    auto arm = [&] {
      // Reset clears rules as well as counts, so it has to come before the rule that forces read
      // and write is set.
      faulty.Reset();
      if (!c.kernelCopy)
        faulty.FailWhere(
            FsCall::kCopyFileRange, [](const std::string&) { return true; }, EXDEV);
    };
    arm();
    ASSERT_TRUE(Copy(FileServices(faulty), c.name).Ok()) << c.what;
    // An undisturbed run tells how many calls there are to fail, so the sweep follows the code
    // when steps are added or removed.
    const long calls = faulty.TotalCalls();

    for (long n = 1; n <= calls; ++n) {
      const std::string what = std::string(c.what) + ", call " + std::to_string(n);
      ::unlink((m_dir / ("dst/" + c.name)).c_str());
      // The last round may have left a finished copy or a link under this name; it is unlinked
      // first, so the old contents go into a new regular file.
      m_dir.WriteFile("dst/" + c.name, m_old);
      arm();
      // Armed after arm(), whose Reset would drop it and zero the count it relies on.
      faulty.FailNthOfAny(n, EIO);
      const size_t descriptors = OpenDescriptorCount();
      const FsStatus status = Copy(FileServices(faulty), c.name);
      EXPECT_EQ(OpenDescriptorCount(), descriptors) << what;
      // Success is allowed because some failures need not spoil a copy; the checks below then
      // demand that the destination really was replaced.
      EXPECT_TRUE(status.Ok() || status.error == EIO) << what;
      EXPECT_EQ(m_dir.ReadFile("src/f"), m_source) << what;
      EXPECT_FALSE(HasTempNames(m_dir, "dst")) << what;
      const struct stat dest = Lstat(m_dir / ("dst/" + c.name));
      // For the link its type is enough, since the old destination was a regular file.
      const bool replaced = c.name == "link" ? S_ISLNK(dest.st_mode) : m_dir.ReadFile("dst/f") == m_source;
      if (status.Ok()) {
        EXPECT_TRUE(replaced) << what;
      } else if (replaced) {
        // Only the flush of the folder comes after the rename.
        EXPECT_EQ(faulty.Calls(FsCall::kRenameAt2), 1) << what;
        // A link has no contents to flush, so the folder's flush is its first; a file's own flush
        // makes that the second.
        EXPECT_EQ(faulty.Calls(FsCall::kFsync), c.name == "link" ? 1 : 2) << what;
      } else {
        EXPECT_EQ(m_dir.ReadFile("dst/" + c.name), m_old) << what;
      }
    }
  }
}

TEST_F(CopyReplaceTest, ARealFullDiskLeavesTheOldDestinationAndFreesTheSpace) {
  // 256 KiB in all: the 300 KiB file cannot fit, and the 200 KiB one fits once the failed copy has
  // given its space back.
  SmallTmpfs small(size_t{256} << 10);
  if (!small.Mounted()) SKIP_UNLESS_CI(small.WhyNot());
  {
    FolderHandle full;
    ASSERT_TRUE(m_services.OpenFolder(small.Path(), full).Ok());
    const int fd = ::open((small / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, m_old.data(), m_old.size()), static_cast<ssize_t>(m_old.size()));
    ::close(fd);

    m_dir.WriteFile("src/big", std::string(size_t{300} << 10, 'b'));
    ASSERT_TRUE(m_services.OpenFolder(small.Path(), m_to).Ok());
    EXPECT_EQ(Copy(m_services, "big").error, ENOSPC);
    EXPECT_EQ(::access((small / "big").c_str(), F_OK), -1);

    // The half-written copy is gone, so a file of most of the disk fits.
    m_dir.WriteFile("src/fits", std::string(size_t{200} << 10, 'f'));
    EXPECT_TRUE(Copy(m_services, "fits").Ok());
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(m_services.SearchFolder(small.Path(), entries).Ok());
    // The count also shows that no temporary name remains; the order is the sorted one that
    // SearchFolder gives.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "f");
    EXPECT_EQ(entries[1].name, "fits");
    // m_to belongs to the fixture and outlives the tmpfs object. Left open, it would keep the
    // mount busy when that object goes.
    m_to.Reset();
  }
  // One byte more than expected, so a file that had grown would be read as longer and fail the
  // comparison.
  std::string old(m_old.size() + 1, '\0');
  const int fd = ::open((small / "f").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  old.resize(static_cast<size_t>(::read(fd, old.data(), old.size())));
  ::close(fd);
  EXPECT_EQ(old, m_old);
}

}  // namespace
}  // namespace zentabi
