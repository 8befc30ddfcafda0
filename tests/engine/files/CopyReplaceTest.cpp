/*
 * Checks copying a file or link into another folder, over a destination that may already exist, by
 * comparing contents, metadata and disk use before and after. The fixture opens a source and a
 * destination folder once, and its tests copy between them through either the real file system or
 * a FaultyFileSystem that refuses chosen calls and counts them. The outcome looked for is a
 * complete copy or an untouched destination, with no ".zentabi-" temporary name left; a failed
 * flush of the folder is the exception, as it comes after the rename. Each copy reports the
 * source's identity, which DeleteIfUnchanged then takes to remove the source. Two tests bring a
 * file system of their own, a small tmpfs that really fills up and an XFS volume that can share
 * blocks.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FsTestSupport.h"
#include "LoopFileSystem.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "files/FileServices.h"

namespace zentabi {
namespace {

using testing::LoopFileSystem;
using testing::Lstat;
using testing::OpenDescriptorCount;
using testing::SmallTmpfs;
using testing::TempDir;

// Long past, so a copy stamped with the current time cannot match, and with all nine digits of
// nanoseconds in use, so a time cut to seconds or microseconds shows.
constexpr struct timespec kSourceTime = {1'000'000'000, 123'456'789};

// The link's own text, without following it. readlink adds no terminator and returns the length,
// hence the resize; a failure gives an empty string.
std::string LinkTarget(const std::string& path) {
  std::string target(4096, '\0');
  ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  target.resize(length < 0 ? 0 : static_cast<size_t>(length));
  return target;
}

void SetModified(const std::string& path, struct timespec when) {
  // UTIME_OMIT leaves the access time as it is; just the modification time changes.
  const struct timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A file of size bytes holding data only at the given (offset, length)
// places, the rest a hole, made as a user's tool makes one: ftruncate, pwrite.
struct Extent {
  off_t offset;
  size_t length;
};

void MakeSparse(const std::string& path, off_t size, const std::vector<Extent>& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // The size is set before any data is written, so whatever the writes below do not touch stays a
  // hole, a trailing one included.
  ASSERT_EQ(::ftruncate(fd, size), 0);
  for (const Extent& extent : data) {
    std::string bytes(extent.length, '\0');
    // Values run from 1 to 253 and are never zero, so data cannot pass for a hole. They follow the
    // position in the file: at offset 65536 the first byte is 1 + 65536 % 253 = 10, and as 253
    // divides no block size, data landing a block or so off its place differs too.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(1 + (i + extent.offset) % 253);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), extent.offset), static_cast<ssize_t>(bytes.size()));
  }
  ::close(fd);
}

// The data of fd at offset on: length bytes read from a slice at a time.
bool SameRange(int fa, int fb, off_t offset, off_t length) {
  // Slices of 1 MiB bound the memory used however long the range is; 2.5 MiB are read as 1, 1 and
  // 0.5.
  std::string ba(size_t{1} << 20, '\0'), bb(ba.size(), '\0');
  for (off_t at = offset; at < offset + length;) {
    const size_t asked =
        static_cast<size_t>(std::min<off_t>(static_cast<off_t>(ba.size()), offset + length - at));
    const ssize_t ga = ::pread(fa, ba.data(), asked, at);
    const ssize_t gb = ::pread(fb, bb.data(), asked, at);
    // Reads that return nothing count as a difference, so a range reaching past the end of the
    // files gives false and the loop moves forward on every round it continues.
    if (ga != gb || ga <= 0 || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(ga)) != 0) return false;
    at += ga;
  }
  return true;
}

// Byte for byte, the files may be a gigabyte of holes: the sizes alike, and
// every range either file holds data in alike; elsewhere both read as zeros.
bool SameBytes(const std::string& a, const std::string& b) {
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat sa {
  }, sb{};
  // A file that cannot be opened or examined makes the answer false, which also keeps the walk
  // below from starting.
  bool same =
      fa >= 0 && fb >= 0 && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
  // Both files are walked, each by its own map of data. Walking a alone would miss stray data that
  // b holds where a has a hole.
  for (const int fd : {fa, fb}) {
    for (off_t at = 0; same;) {
      // Past the last data this seek fails, which ends the walk of this file. A file that is one
      // hole ends it at once, leaving the sizes as the only thing compared.
      const off_t data = ::lseek(fd, at, SEEK_DATA);
      if (data < 0) break;
      const off_t hole = ::lseek(fd, data, SEEK_HOLE);
      // The end of a file counts as a hole, so data running up to the end still gets one.
      // Requiring hole > data turns a failed seek into a difference and keeps the walk from
      // standing still.
      same = hole > data && SameRange(fa, fb, data, hole - data);
      at = hole;
    }
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

off_t BytesOnDisk(const std::string& path) {
  // st_blocks counts units of 512 bytes, whatever block size the file system itself uses.
  return Lstat(path).st_blocks * 512;
}

bool HasTempNames(const TempDir& dir, const std::string& relative) {
  for (const std::string& name : dir.List(relative)) {
    // Searching from position 0 alone makes this a test of the prefix: a name with ".zentabi-"
    // further in does not count.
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
    // Set after the content is written, as the write would move the time to now.
    SetModified(m_dir / "src/f", kSourceTime);
    m_dir.WriteFile("dst/f", m_old);
    ASSERT_TRUE(m_services.OpenFolder(m_dir / "src", m_from).Ok());
    ASSERT_TRUE(m_services.OpenFolder(m_dir / "dst", m_to).Ok());
  }

  // The folders stay those opened in SetUp, while the services vary, so a test can hand in a
  // faulty file system for the copy alone. Every call passes the same m_copied, so a test must
  // read it before the next copy.
  Status Copy(const FileServices& services, const std::string& name = "f") {
    return services.CopyReplace(m_from, name, m_to, m_copied);
  }

  // Both files exactly as they were, and nothing else in the destination.
  void ExpectUntouched(const std::string& what) {
    // Looks at the pair named "f" even where the case copied another name; such cases check their
    // own destination besides.
    EXPECT_EQ(m_dir.ReadFile("src/f"), m_source) << what;
    EXPECT_EQ(m_dir.ReadFile("dst/f"), m_old) << what;
    EXPECT_FALSE(HasTempNames(m_dir, "dst")) << what;
  }

  // Declared first and so destroyed last, after the folder handles below have gone.
  TempDir m_dir;
  // 70,003 bytes, more than 64 KiB, with an ending unlike the rest, so a copy that stops early or
  // loses its tail does not compare equal.
  const std::string m_source = std::string(70'000, 's') + "end";
  const std::string m_old = "old destination";
  FileServices m_services;
  FolderHandle m_from, m_to;
  // Filled in by the copy with the identity of the source, not of the new file.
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

  const struct stat source = Lstat(m_dir / "src/f");
  // The identity has to be the source's: a move deletes the source by it, and the inode of the
  // copy would never match there.
  EXPECT_EQ(m_copied.device, source.st_dev);
  EXPECT_EQ(m_copied.inode, source.st_ino);
  EXPECT_EQ(m_copied.size, source.st_size);
  EXPECT_EQ(m_copied.modified.tv_sec, kSourceTime.tv_sec);
  EXPECT_EQ(m_copied.modified.tv_nsec, kSourceTime.tv_nsec);
  // The identity just reported is accepted as that of an unchanged file, which ties the two halves
  // of a move together.
  EXPECT_TRUE(m_services.DeleteIfUnchanged(m_from, "f", m_copied).Ok());
}

TEST_F(CopyReplaceTest, CopiesEverySizeInTheKernelAndByReadWrite) {
  FaultyFileSystem noKernelCopy;
  // EXDEV from copy_file_range makes the copy turn to reads and writes. The fault stands for every
  // call, so all three sizes take that way.
  noKernelCopy.FailWhere(
      FsCall::kCopyFileRange, [](const std::string&) { return true; }, EXDEV);
  struct Case {
    const char* what;
    size_t size;
  };
  // The last size is 3,145,745 bytes: three full MiB and 17 bytes more, so the loop ends on a
  // partial buffer.
  const Case cases[] = {{"empty", 0}, {"one byte", 1}, {"several buffers", (size_t{3} << 20) + 17}};
  for (const Case& c : cases) {
    const std::string bytes = testing::Pattern(c.size);
    m_dir.WriteFile("src/g", bytes);
    for (const FileServices& services : {m_services, FileServices(noKernelCopy)}) {
      // Written again for each of the two services; otherwise the second would replace the first
      // one's copy, and doing nothing would pass.
      m_dir.WriteFile("dst/g", "old");
      ASSERT_TRUE(Copy(services, "g").Ok()) << c.what;
      EXPECT_TRUE(m_dir.ReadFile("dst/g") == bytes) << c.what;
    }
  }
  // Shows that the second way was really taken: the count adds up over the three sizes.
  EXPECT_GT(noKernelCopy.Calls(FsCall::kRead), 3);
}

// Run by root, the copy keeps another user's file theirs, set-ID bits and
// all; where the owner cannot be given, the copy is the runner's and the
// set-ID bits, which would hand the owner's rights to the runner, are dropped.
TEST_F(CopyReplaceTest, KeepsOwnerAndGroupAndSetIdBitsOnlyWithTheOwner) {
  // Owner and group differ from root's 0 and from each other, so leaving either out or swapping
  // them is seen.
  constexpr uid_t kUser = 4321;
  constexpr gid_t kGroup = 4322;
  const auto refuse = [](FaultyFileSystem& f) {
    f.FailWhere(
        FsCall::kFchown, [](const std::string&) { return true; }, EPERM);
  };
  struct Case {
    const char* what;
    mode_t mode;
    std::function<void(FaultyFileSystem&)> arm;
    uid_t owner;
    gid_t group;
    mode_t copyMode;
  };
  // With refuse, every fchown fails and the copy stays 0:0, 06755 reduced to 0755. Where only the
  // first fchown fails, a second one still gives the group, so the owner is 0 and the group 4322.
  // The group alone does not save the set-ID bits: 06755 becomes 0755 and 04700 becomes 0700.
  const Case cases[] = {
      {"private file", 0600, [](FaultyFileSystem&) {}, kUser, kGroup, 0600},
      {"set-user-ID", 04755, [](FaultyFileSystem&) {}, kUser, kGroup, 04755},
      {"set-group-ID", 02750, [](FaultyFileSystem&) {}, kUser, kGroup, 02750},
      {"owner not permitted", 06755, refuse, 0, 0, 0755},
      {"only the group permitted", 06755, [](FaultyFileSystem& f) { f.FailNth(FsCall::kFchown, 1, EPERM); },
       0, kGroup, 0755},
      {"id not mappable", 04700, [](FaultyFileSystem& f) { f.FailNth(FsCall::kFchown, 1, EINVAL); }, 0,
       kGroup, 0700},
  };
  // Giving files to another user takes root, and the owner 0 expected in the refused cases is the
  // runner's own ID.
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
  for (const Case& c : cases) {
    m_dir.WriteFile("src/g", m_source);
    ASSERT_EQ(::chown((m_dir / "src/g").c_str(), kUser, kGroup), 0);
    // After the chown, as Linux clears set-ID bits when an executable file changes owner.
    ASSERT_EQ(::chmod((m_dir / "src/g").c_str(), c.mode), 0);
    FaultyFileSystem faulty;
    c.arm(faulty);
    ASSERT_TRUE(Copy(FileServices(faulty), "g").Ok()) << c.what;
    const struct stat copy = Lstat(m_dir / "dst/g");
    EXPECT_EQ(copy.st_uid, c.owner) << c.what;
    EXPECT_EQ(copy.st_gid, c.group) << c.what;
    EXPECT_EQ(copy.st_mode & 07777, c.copyMode) << c.what;
    EXPECT_EQ(m_dir.ReadFile("dst/g"), m_source) << c.what;
  }

  m_dir.MakeLink("src/link", "g");
  // lchown changes the link itself. "g" has the same owner, so the check must look at the copied
  // link with lstat, not at what it points to.
  ASSERT_EQ(::lchown((m_dir / "src/link").c_str(), kUser, kGroup), 0);
  ASSERT_TRUE(Copy(m_services, "link").Ok());
  EXPECT_EQ(Lstat(m_dir / "dst/link").st_uid, kUser);
  EXPECT_EQ(Lstat(m_dir / "dst/link").st_gid, kGroup);
}

// A POSIX access ACL as the kernel keeps it in system.posix_acl_access
// (little-endian): version 2, then tag, permissions and id per entry, in tag
// order. This one gives a named user read and write.
std::string AccessAcl(uint32_t namedUser) {
  struct Entry {
    uint16_t tag;
    uint16_t permissions;
    uint32_t id;
  };
  // Stands in the id field of the entries that name no particular user.
  constexpr uint32_t kNoId = 0xFFFFFFFF;
  const Entry entries[] = {
      {0x01, 6, kNoId}, {0x02, 6, namedUser}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}};
  std::string bytes;
  auto put = [&](uint32_t value, int size) {
    // Low byte first whatever the host's order: the user 4321, 0x10E1, becomes E1 10 00 00. The
    // whole value is 4 bytes of version and five entries of 8, 44 bytes.
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  };
  put(2, 4);
  for (const Entry& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t length = ::lgetxattr(path.c_str(), name, value.data(), value.size());
  // A missing attribute comes back as text with its errno, so one string comparison tells both
  // that it is absent and why.
  return length < 0 ? "(none: " + std::to_string(errno) + ")" : value.substr(0, static_cast<size_t>(length));
}

TEST_F(CopyReplaceTest, KeepsExtendedAttributesAndAclsWhereTheFileSystemTakesThem) {
  const std::string source = m_dir / "src/f";
  if (::setxattr(source.c_str(), "user.note", "kept", 4, 0) != 0 && errno == EOPNOTSUPP) {
    GTEST_SKIP() << "the temporary folder's file system refuses user attributes";
  }
  ASSERT_EQ(::setxattr(source.c_str(), "user.refused", "x", 1, 0), 0);
  const std::string acl = AccessAcl(4321);
  // A file system may take user attributes and still refuse ACLs. The test then goes on without
  // the ACL, provided the refusal was EOPNOTSUPP.
  const bool acls = ::setxattr(source.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  if (!acls) {
    EXPECT_EQ(errno, EOPNOTSUPP);
  }
  const mode_t sourceMode = Lstat(source).st_mode & 07777;  // the ACL's mask shows as the group bits

  // A file system that takes no attributes of some name leaves the copy without them.
  FaultyFileSystem faulty;
  // For this call the condition is given the attribute's name, so "user.note" and the ACL still
  // pass through the same copy.
  faulty.FailWhere(
      FsCall::kFsetxattr, [](const std::string& name) { return name == "user.refused"; }, EOPNOTSUPP);
  ASSERT_TRUE(Copy(FileServices(faulty)).Ok());
  const std::string copy = m_dir / "dst/f";
  EXPECT_EQ(Attribute(copy, "user.note"), "kept");
  // ENODATA says the copy has no such attribute, as opposed to a file system that knows none.
  EXPECT_EQ(Attribute(copy, "user.refused"), "(none: " + std::to_string(ENODATA) + ")");
  if (acls) {
    EXPECT_EQ(Attribute(copy, "system.posix_acl_access"), Attribute(source, "system.posix_acl_access"));
  }
  EXPECT_EQ(Lstat(copy).st_mode & 07777, sourceMode);

  // Any other failure fails the copy, which leaves nothing behind.
  struct Case {
    const char* what;
    FsCall kind;
  };
  const Case cases[] = {
      {"list", FsCall::kFlistxattr}, {"read", FsCall::kFgetxattr}, {"write", FsCall::kFsetxattr}};
  for (const Case& c : cases) {
    // Needed before each case because the successful copy above replaced "dst/f", and
    // ExpectUntouched looks for the old content.
    m_dir.WriteFile("dst/f", m_old);
    FaultyFileSystem failing;
    failing.FailNth(c.kind, 1, EIO);
    EXPECT_EQ(Copy(FileServices(failing)).Errno(), EIO) << c.what;
    ExpectUntouched(c.what);
  }
}

TEST_F(CopyReplaceTest, CopiesLinksAsLinks) {
  // 607 characters, so a target cut to a short buffer is seen. Nothing exists under it, so a copy
  // that followed the link would fail.
  const std::string longTarget = std::string(600, 'l') + "/target";
  m_dir.MakeLink("src/dangling", longTarget);
  m_dir.MakeLink("src/tofile", "f");
  // Gives one link an ordinary file to replace; "tofile" meets a free name.
  m_dir.WriteFile("dst/dangling", "old");
  for (const char* name : {"dangling", "tofile"}) {
    ASSERT_TRUE(Copy(m_services, name).Ok()) << name;
    const std::string copy = m_dir / (std::string("dst/") + name);
    EXPECT_TRUE(S_ISLNK(Lstat(copy).st_mode)) << name;
    EXPECT_EQ(LinkTarget(copy), LinkTarget(m_dir / (std::string("src/") + name))) << name;
    // The inode is the link's own. That of the file it points to would make the deletion below
    // refuse the link or aim at the wrong file.
    EXPECT_EQ(m_copied.inode, Lstat(m_dir / (std::string("src/") + name)).st_ino) << name;
  }
  EXPECT_EQ(LinkTarget(m_dir / "dst/dangling"), longTarget);
  EXPECT_FALSE(HasTempNames(m_dir, "dst"));
  // m_copied is from the last round of the loop, "tofile". Deleting by it removes the link, and
  // the file behind it must survive.
  EXPECT_TRUE(m_services.DeleteIfUnchanged(m_from, "tofile", m_copied).Ok());
  EXPECT_EQ(m_dir.ReadFile("src/f"), m_source);
}

TEST_F(CopyReplaceTest, LeavesOtherNamesOfAHardLinkedDestinationAlone) {
  // "keep" is a second name of the old file. The copy must put a new file under "f"; writing into
  // the old one would change "keep" as well.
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
  struct Case {
    const char* name;
    int error;
  };
  // A fifo is never opened, so nothing waits for a writer.
  const Case cases[] = {
      {"folder", EISDIR}, {"fifo", EINVAL}, {"missing", ENOENT}, {"isfolder", EISDIR}, {"..", EINVAL}};
  // The "isfolder" row turns the refusal round: its source is a plain file, but a folder stands at
  // the destination, which must neither be replaced nor filled.
  for (const Case& c : cases) {
    EXPECT_EQ(Copy(m_services, c.name).Errno(), c.error) << c.name;
    ExpectUntouched(c.name);
  }
  EXPECT_TRUE(S_ISDIR(Lstat(m_dir / "dst/isfolder").st_mode));
  EXPECT_FALSE(m_dir.Exists("dst/folder"));
  EXPECT_FALSE(m_dir.Exists("dst/fifo"));
}

TEST_F(CopyReplaceTest, AFailureAtAnyStepLeavesSourceAndOldDestinationWhole) {
  auto always = [](const std::string&) { return true; };
  // Picks out the copy's temporary files by name, so opening the source still works and the fault
  // falls on creating the copy.
  auto temp = [](const std::string& path) { return path.rfind(".zentabi-", 0) == 0; };
  struct Case {
    const char* what;
    std::function<void(FaultyFileSystem&)> arm;
    int error;
  };
  // Among the rows, refusing every temporary name with EEXIST shows that the retries come to an
  // end, and failing the second copy_file_range leaves a partly written temporary file to clear
  // away. Closing the copy counts as a step that can fail, since a file system may report a write
  // error only then.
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
         // The standing refusal turns the copy to reads and writes; without it the armed write
         // would not be reached.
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
      {"fchown", [](auto& f) { f.FailNth(FsCall::kFchown, 1, EIO); }, EIO},
      {"fchmod", [](auto& f) { f.FailNth(FsCall::kFchmod, 1, EPERM); }, EPERM},
      {"futimens", [](auto& f) { f.FailNth(FsCall::kFutimens, 1, EPERM); }, EPERM},
      {"fsync", [](auto& f) { f.FailNth(FsCall::kFsync, 1, EIO); }, EIO},
      {"close of the copy", [](auto& f) { f.FailNth(FsCall::kClose, 1, EIO); }, EIO},
      {"rename over", [](auto& f) { f.FailNth(FsCall::kRenameAt2, 1, EACCES); }, EACCES},
  };
  for (const Case& c : cases) {
    FaultyFileSystem faulty;
    c.arm(faulty);
    // Counted just before the copy, so an error path that forgets to close a file shows as a
    // higher number after it.
    const size_t descriptors = OpenDescriptorCount();
    EXPECT_EQ(Copy(FileServices(faulty)).Errno(), c.error) << c.what;
    // Proves the step was reached and refused. At least one, not exactly one, because FailWhere
    // can refuse many calls in a copy.
    EXPECT_GE(faulty.InjectedFailures(), 1) << c.what;
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.what;
    ExpectUntouched(c.what);
  }
}

TEST_F(CopyReplaceTest, AFailedFlushOfTheFolderIsReportedSoTheSourceIsKept) {
  FaultyFileSystem faulty;
  faulty.FailNth(FsCall::kFsync, 2, EIO);  // the first flushes the copy
  EXPECT_EQ(Copy(FileServices(faulty)).Errno(), EIO);
  // The rename has already happened, so the new content is in place. The error still matters: the
  // rename may not have reached the disk, and a caller that took this for success could delete the
  // only lasting copy.
  EXPECT_EQ(m_dir.ReadFile("dst/f"), m_source);
  EXPECT_EQ(m_dir.ReadFile("src/f"), m_source);
  EXPECT_FALSE(HasTempNames(m_dir, "dst"));
}

TEST_F(CopyReplaceTest, ATakenTemporaryNameIsRetriedWithAnother) {
  FaultyFileSystem faulty;
  faulty.FailNth(FsCall::kOpenAt, 2, EEXIST);  // the first is the source
  ASSERT_TRUE(Copy(FileServices(faulty)).Ok());
  // The source, the name found taken and the name that worked.
  EXPECT_EQ(faulty.Calls(FsCall::kOpenAt), 3);
  EXPECT_EQ(m_dir.ReadFile("dst/f"), m_source);
  EXPECT_FALSE(HasTempNames(m_dir, "dst"));
}

// Fails every call of a copy in turn, instead of the call and after its
// effect: the outcome is the injected error or a success, and the files are
// either as before or the copy is complete.
TEST_F(CopyReplaceTest, SweepFailingEachCallInTurn) {
  m_dir.MakeLink("src/link", "f");
  // Its holes are sought and its size set after the data.
  MakeSparse(m_dir / "src/sparse", off_t{1} << 20, {{65536, 4096}, {262144, 8192}});
  struct Case {
    const char* what;
    std::string name;
    bool kernelCopy;
  };
  const Case cases[] = {{"kernel copy", "f", true},
                        {"read and write", "f", false},
                        {"link", "link", true},
                        {"sparse, kernel copy", "sparse", true},
                        {"sparse, read and write", "sparse", false}};
  for (const Case& c : cases) {
    FaultyFileSystem faulty;
    // Clears the faults and counts of the round before, then puts back the refusal that steers the
    // copy to reads and writes. It has to run before FailNthOfAny, whose fault the reset would
    // wipe out.
    auto arm = [&] {
      faulty.Reset();
      if (!c.kernelCopy)
        faulty.FailWhere(
            FsCall::kCopyFileRange, [](const std::string&) { return true; }, EXDEV);
    };
    arm();
    ASSERT_TRUE(Copy(FileServices(faulty), c.name).Ok()) << c.what;
    // A run with no extra fault sets how far the sweep goes, so calls added to the copy later are
    // covered without a change here.
    const long calls = faulty.TotalCalls();

    for (FaultTime when : {FaultTime::kInsteadOfCall, FaultTime::kAfterEffect}) {
      for (long n = 1; n <= calls; ++n) {
        const std::string what = std::string(c.what) + ", call " + std::to_string(n) +
                                 (when == FaultTime::kAfterEffect ? " after its effect" : "");
        ::unlink((m_dir / ("dst/" + c.name)).c_str());
        // The old entry is unlinked first: after a success "dst/link" is a link to "f", and an
        // ordinary open of it would lead into "dst/f" instead of making an old file at this name.
        m_dir.WriteFile("dst/" + c.name, m_old);
        arm();
        faulty.FailNthOfAny(n, EIO, when);
        const size_t descriptors = OpenDescriptorCount();
        const Status status = Copy(FileServices(faulty), c.name);
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << what;
        EXPECT_TRUE(status.Ok() || status.Errno() == EIO) << what;
        EXPECT_EQ(m_dir.ReadFile("src/f"), m_source) << what;
        EXPECT_FALSE(HasTempNames(m_dir, "dst")) << what;
        const struct stat dest = Lstat(m_dir / ("dst/" + c.name));
        // The old destination was a regular file, so for the link case being a link at all shows
        // the replacement. The others are compared through their data ranges, as one of them is
        // sparse.
        const bool replaced = c.name == "link"
                                  ? S_ISLNK(dest.st_mode)
                                  : SameBytes(m_dir / ("src/" + c.name), m_dir / ("dst/" + c.name));
        // A success must mean a complete copy, so a failure that was passed over may not leave a
        // partial one.
        if (status.Ok()) {
          EXPECT_TRUE(replaced) << what;
        } else if (replaced) {
          // Only the flush of the folder comes after the rename.
          EXPECT_EQ(faulty.Calls(FsCall::kRenameAt2), 1) << what;
          // A file has two flushes, its data before the rename and the folder after it; a link has
          // no data to flush, so the folder's is its only one. Reaching that count shows the error
          // came at the end.
          EXPECT_EQ(faulty.Calls(FsCall::kFsync), c.name == "link" ? 1 : 2) << what;
        } else {
          EXPECT_EQ(m_dir.ReadFile("dst/" + c.name), m_old) << what;
        }
      }
    }
  }
}

TEST_F(CopyReplaceTest, ARealFullDiskLeavesTheOldDestinationAndFreesTheSpace) {
  // 256 KiB in all, so the 300 KiB source below runs out of room partway through its data.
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
    // Points the fixture's destination at the small disk, so Copy writes there from now on.
    ASSERT_TRUE(m_services.OpenFolder(small.Path(), m_to).Ok());
    EXPECT_EQ(Copy(m_services, "big").Errno(), ENOSPC);
    EXPECT_EQ(::access((small / "big").c_str(), F_OK), -1);

    // The half-written copy is gone, so a file of most of the disk fits.
    m_dir.WriteFile("src/fits", std::string(size_t{200} << 10, 'f'));
    // 200 KiB go in only if the failed copy gave its room back: had it kept more than about 56
    // KiB, this one would meet ENOSPC too.
    EXPECT_TRUE(Copy(m_services, "fits").Ok());
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(m_services.SearchFolder(small.Path(), entries).Ok());
    // Exactly two entries, so no temporary file from either copy is left.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "f");
    EXPECT_EQ(entries[1].name, "fits");
    // m_to belongs to the fixture and outlives the small disk, a local here. An open folder keeps
    // a mounted file system busy, so it is closed before the disk goes.
    m_to.Reset();
  }
  // Room for one byte more than expected, so a file that had grown would not compare equal.
  std::string old(m_old.size() + 1, '\0');
  const int fd = ::open((small / "f").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  old.resize(static_cast<size_t>(::read(fd, old.data(), old.size())));
  ::close(fd);
  EXPECT_EQ(old, m_old);
}

// Holes stay holes, whether the kernel or reads and writes copy the data:
// the copy takes on the disk what the source takes, and reads the same.
TEST_F(CopyReplaceTest, KeepsTheHolesOfASparseFile) {
  constexpr off_t kMiB = off_t{1} << 20;
  struct Case {
    const char* what;
    off_t size;
    std::vector<Extent> data;
  };
  // The first row has 1 MiB of data at 512 MiB. In the third, data ends at 1 MiB + 4 KiB of 64
  // MiB, so writing the data alone gives too short a file and the size has to be set. The last has
  // no data to find at all.
  const Case cases[] = {
      {"1 MiB of data in a 1 GiB hole", kMiB << 10, {{kMiB << 9, size_t{1} << 20}}},
      {"data at both ends", 64 * kMiB, {{0, 8192}, {64 * kMiB - 8192, 8192}}},
      {"data, then a trailing hole", 64 * kMiB, {{0, 65536}, {kMiB, 4096}}},
      {"a hole alone", 64 * kMiB, {}},
  };
  FaultyFileSystem noKernelCopy;
  noKernelCopy.FailWhere(
      FsCall::kCopyFileRange, [](const std::string&) { return true; }, EXDEV);
  for (const Case& c : cases) {
    MakeSparse(m_dir / "src/s", c.size, c.data);
    for (const FileServices& services : {m_services, FileServices(noKernelCopy)}) {
      m_dir.WriteFile("dst/s", "old");
      ASSERT_TRUE(Copy(services, "s").Ok()) << c.what;
      EXPECT_EQ(Lstat(m_dir / "dst/s").st_size, c.size) << c.what;
      // The 64 KiB allow for differences in how blocks are handed out. With 8 KiB at both ends the
      // source needs about 16 KiB, and a copy that filled the hole would need 64 MiB, far beyond
      // the margin.
      EXPECT_LE(BytesOnDisk(m_dir / "dst/s"), BytesOnDisk(m_dir / "src/s") + 64 * 1024) << c.what;
      EXPECT_TRUE(SameBytes(m_dir / "src/s", m_dir / "dst/s")) << c.what;
      EXPECT_FALSE(HasTempNames(m_dir, "dst")) << c.what;
    }
  }
}

// A file system that cannot share blocks, or cannot tell holes, says so in
// one of a few ways: each means copying the data as it comes. Any other
// answer of those calls is a failure of the copy.
TEST_F(CopyReplaceTest, FallsBackWhereBlocksCannotBeSharedOrHolesTold) {
  MakeSparse(m_dir / "src/s", off_t{4} << 20, {{off_t{1} << 20, 8192}});
  struct Case {
    const char* what;
    FsCall call;
    int error;
    bool copied;
    FaultTime when = FaultTime::kInsteadOfCall;
  };
  // In the row where the seek moved, the file offset already stands at the data, 1 MiB in, when
  // EINVAL comes back. Copying on from there would lose the first MiB, so the fallback has to
  // start from a known position. A full disk is not among the answers that mean falling back.
  const Case cases[] = {
      {"clone not supported", FsCall::kCloneFile, EOPNOTSUPP, true},
      {"clone across file systems", FsCall::kCloneFile, EXDEV, true},
      {"clone refused", FsCall::kCloneFile, EINVAL, true},
      {"no clone ioctl", FsCall::kCloneFile, ENOTTY, true},
      {"clone fails", FsCall::kCloneFile, EIO, false},
      {"clone finds the disk full", FsCall::kCloneFile, ENOSPC, false},
      {"holes not told", FsCall::kSeek, EINVAL, true},
      {"holes not told after the seek moved", FsCall::kSeek, EINVAL, true, FaultTime::kAfterEffect},
      {"hole seek fails", FsCall::kSeek, EIO, false},
  };
  for (const Case& c : cases) {
    m_dir.WriteFile("dst/s", m_old);
    FaultyFileSystem faulty;
    faulty.FailNth(c.call, 1, c.error, c.when);
    const Status status = Copy(FileServices(faulty), "s");
    // The call was made and refused once; otherwise a row expecting a copy would pass without
    // testing its fallback.
    EXPECT_EQ(faulty.InjectedFailures(), 1) << c.what;
    EXPECT_EQ(status.Ok(), c.copied) << c.what;
    if (!c.copied) {
      EXPECT_EQ(status.Errno(), c.error) << c.what;
    }
    EXPECT_TRUE(c.copied ? SameBytes(m_dir / "src/s", m_dir / "dst/s") : m_dir.ReadFile("dst/s") == m_old)
        << c.what;
    EXPECT_FALSE(HasTempNames(m_dir, "dst")) << c.what;
  }
}

// The way back of a move no rename can make: a copy that takes the name only
// where it stands empty, and only of the file expected.
TEST_F(CopyReplaceTest, CopyNoReplaceTakesOnlyAFreeNameAndOnlyTheFileExpected) {
  const FileIdentity source = IdentityOf(Lstat(m_dir / "src/f"));
  FileIdentity changed = source;
  // The file itself is not touched; just the expected size is one byte off, enough for the copy to
  // be refused with ESTALE.
  changed.size += 1;
  struct Case {
    const char* what;
    bool nameTaken;
    // Refers to source or changed above, both of which outlive the table.
    const FileIdentity& expected;
    std::function<void(FaultyFileSystem&)> arm;
    int error;
  };
  const auto none = [](FaultyFileSystem&) {};
  // EINVAL is what renameat2 answers where a file system does not know the flag against replacing.
  // The copy then has to reach the free name another way and still give EEXIST for a taken one.
  const auto noReplaceFlag = [](FaultyFileSystem& f) { f.FailNth(FsCall::kRenameAt2, 1, EINVAL); };
  const Case cases[] = {
      {"name free", false, source, none, 0},
      {"name free, no flag to refuse replacing", false, source, noReplaceFlag, 0},
      {"name taken", true, source, none, EEXIST},
      {"name taken, no flag to refuse replacing", true, source, noReplaceFlag, EEXIST},
      {"source changed", false, changed, none, ESTALE},
  };
  for (const Case& c : cases) {
    ::unlink((m_dir / "dst/f").c_str());
    // The row before may have left a copy, so the name is cleared first and filled only where the
    // case wants it taken.
    if (c.nameTaken) m_dir.WriteFile("dst/f", m_old);
    FaultyFileSystem faulty;
    c.arm(faulty);
    EXPECT_EQ(FileServices(faulty).CopyNoReplace(m_from, "f", m_to, c.expected).Errno(), c.error) << c.what;
    EXPECT_EQ(m_dir.ReadFile("src/f"), m_source) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(m_dir.ReadFile("dst/f"), m_source) << c.what;
      EXPECT_EQ(Lstat(m_dir / "dst/f").st_mtim.tv_nsec, kSourceTime.tv_nsec) << c.what;
    } else if (c.nameTaken) {
      EXPECT_EQ(m_dir.ReadFile("dst/f"), m_old) << c.what;
    } else {
      // With the wrong file expected, the free name must stay free: not even an empty file may be
      // left there.
      EXPECT_FALSE(m_dir.Exists("dst/f")) << c.what;
    }
    EXPECT_FALSE(HasTempNames(m_dir, "dst")) << c.what;
  }
}

// Whether every extent of the file at path is shared with another file.
bool AllBlocksShared(const std::string& path, int& extents) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  constexpr unsigned kMost = 64;
  // The kernel writes the extents straight after the header, so both need one block of memory. The
  // vector starts zeroed, which makes the mapping begin at offset 0.
  std::vector<char> room(sizeof(struct fiemap) + kMost * sizeof(struct fiemap_extent));
  auto* map = reinterpret_cast<struct fiemap*>(room.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  // Has the file written out before it is mapped, so the extents describe blocks really given to
  // it.
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = kMost;
  const bool read = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
  ::close(fd);
  // The kernel fills in no more than the fm_extent_count entries it was offered, which keeps the
  // loop below inside the buffer.
  extents = read ? static_cast<int>(map->fm_mapped_extents) : 0;
  // A file without extents does not count as shared, so an empty copy cannot pass.
  bool shared = read && extents > 0;
  for (int i = 0; i < extents; ++i) shared = shared && (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED);
  return shared;
}

// On a file system that shares blocks, the copy shares the source's: it takes
// no room of its own.
TEST_F(CopyReplaceTest, SharesTheSourcesBlocksWhereTheFileSystemCan) {
  LoopFileSystem xfs("xfs", size_t{320} << 20);
  if (!xfs.Mounted()) SKIP_UNLESS_CI(xfs.WhyNot());
  ASSERT_EQ(::mkdir((xfs / "src").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((xfs / "dst").c_str(), 0755), 0);
  const size_t size = size_t{64} << 20;
  // One extent over the whole 64 MiB leaves no hole, so a copy of the data would need that much
  // room and the difference is plain.
  MakeSparse(xfs / "src/big", static_cast<off_t>(size), {{0, size}});
  ::sync();
  struct statvfs before {};
  // Taken after a sync, as is the second reading, so that blocks still waiting to be allocated do
  // not blur the difference.
  ASSERT_EQ(::statvfs(xfs.Path().c_str(), &before), 0);

  // No fault is armed; it serves to count the calls that reach the real file system.
  FaultyFileSystem counting;
  // Declared after xfs and so closed before it is taken down.
  FolderHandle from, to;
  ASSERT_TRUE(m_services.OpenFolder(xfs / "src", from).Ok());
  ASSERT_TRUE(m_services.OpenFolder(xfs / "dst", to).Ok());
  ASSERT_TRUE(FileServices(counting).CopyReplace(from, "big", to, m_copied).Ok());
  ::sync();

  EXPECT_EQ(counting.Calls(FsCall::kCloneFile), 1);
  // The clone alone did the work; a copy by the kernel after it would give the same bytes but not
  // prove the sharing.
  EXPECT_EQ(counting.Calls(FsCall::kCopyFileRange), 0);
  int extents = 0;
  EXPECT_TRUE(AllBlocksShared(xfs / "dst/big", extents)) << extents << " extents";
  struct statvfs after {};
  ASSERT_EQ(::statvfs(xfs.Path().c_str(), &after), 0);
  // The free counts are unsigned, so they become doubles before the subtraction: should free space
  // have grown, the result is a small negative number and not a huge one.
  const double usedMiB = (static_cast<double>(before.f_bfree) - static_cast<double>(after.f_bfree)) *
                         before.f_frsize / (1 << 20);
  // Leaves room for the file system's own records, while a copy with blocks of its own would use
  // 64 MiB.
  EXPECT_LT(usedMiB, 2.0);
  EXPECT_TRUE(SameBytes(xfs / "src/big", xfs / "dst/big"));
}

}  // namespace
}  // namespace zentabi
