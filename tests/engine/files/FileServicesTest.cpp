/*
 * Checks FileServices against real files in a temporary folder, so both the reported error and the
 * state of the disk are compared. A typical test lays out files, opens FolderHandles through a
 * service, runs a call by handle and single name, then reads the disk again. Where a kernel call
 * has to fail, the service is built over a FaultyFileSystem, which is armed after the handles are
 * open so that opening them is not disturbed. A fault can replace the call or strike after it took
 * effect, and the move and delete tests rest on that difference. Working directory and umask
 * belong to the whole process, so tests that change them restore the mask or hold a guard.
 */
#include "files/FileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FsTestSupport.h"
#include "TempDir.h"

namespace zentabi {
namespace {

using testing::Lstat;
using testing::TempDir;
using testing::WorkingDirectoryGuard;

class FileServicesTest : public ::testing::Test {
 protected:
  // A failed open is recorded without ending the test, so the caller still gets a handle back, and
  // the errors after it may only be consequences. An empty text opens the temporary folder itself.
  FolderHandle Open(const std::string& relative) const {
    FolderHandle handle;
    EXPECT_TRUE(m_services.OpenFolder(m_dir / relative, handle).Ok()) << relative;
    return handle;
  }

  TempDir m_dir;
  FaultyFileSystem m_faulty;
  FileServices m_services;
  // Built from m_faulty, so it has to stay declared after it: members are initialised in
  // declaration order.
  FileServices m_faultyServices{m_faulty};
};

// --- Working directory and folders ---

TEST_F(FileServicesTest, CurrentDirectoryIsWholeBeyondAnyFixedBuffer) {
  // Taken before the first chdir, since the working directory is shared by the whole process.
  WorkingDirectoryGuard guard;
  ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
  // 25 levels of 200 bytes: longer than a page, the longest a kernel call gives.
  const std::string level(200, 'd');
  std::string expected = m_dir.Path();
  // Goes down one short name at a time, because a single path to the deepest level would exceed
  // what the kernel accepts in one call.
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(level.c_str()), 0);
    expected += "/" + level;
  }
  std::string got;
  EXPECT_TRUE(m_services.CurrentDirectory(got).Ok());
  EXPECT_EQ(got, expected);
  // Proves that the case is long enough: each level adds a slash and 200 characters, so 25 levels
  // give 5025 beyond the temporary folder's own path.
  EXPECT_GT(got.size(), 4096u);
  // TempDir's clean-up works on whole paths, too long for these.
  for (int i = 0; i < 25; ++i) {
    // Steps out before removing the level just left. That level is empty by then, because its only
    // child went in the round before.
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(::rmdir(level.c_str()), 0);
  }
}

TEST_F(FileServicesTest, OpenFolderTakesRelativeTextsFromTheWorkingDirectory) {
  m_dir.MakeFolder("sub");
  WorkingDirectoryGuard guard;
  ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
  FolderHandle folder;
  ASSERT_TRUE(m_services.OpenFolder("sub/", folder).Ok());
  // Creating through the handle and finding the result under sub shows that the handle refers to
  // the right folder, trailing slash or not.
  EXPECT_TRUE(m_services.CreateFolder(folder, "A").Ok());
  EXPECT_TRUE(m_dir.Exists("sub/A"));

  FolderHandle missing;
  EXPECT_EQ(m_services.OpenFolder("missing/", missing).Errno(), ENOENT);
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(FileServicesTest, FolderHandleClosesOnceAndMoves) {
  m_dir.MakeFolder("sub");
  {
    FolderHandle first;
    ASSERT_TRUE(m_faultyServices.OpenFolder(m_dir / "sub", first).Ok());
    FolderHandle second = std::move(first);
    // The moved-from handle must be closed, or two owners would later close the same descriptor.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    FolderHandle third;
    ASSERT_TRUE(m_faultyServices.OpenFolder(m_dir.Path(), third).Ok());
    third = std::move(second);  // closes what third held
    EXPECT_EQ(m_faulty.Calls(FsCall::kClose), 1);
  }
  // Three handles existed but only two descriptors were opened: third's first one was closed by
  // the assignment, and the one passed from first to second to third is closed at the end of the
  // scope. A higher count would mean a moved-from handle had closed as well.
  EXPECT_EQ(m_faulty.Calls(FsCall::kClose), 2);
}

TEST_F(FileServicesTest, CreateFolderTellsExistingApartFromOtherFailures) {
  m_dir.MakeFolder("parent");
  m_dir.MakeFolder("parent/folder");
  m_dir.WriteFile("parent/file", "x");
  // The link dangles on purpose: its name is taken although its target does not exist. The later
  // check on "nowhere" shows that no folder was made through it.
  m_dir.MakeLink("parent/link", "nowhere");
  FolderHandle parent = Open("parent");
  // Fixes the mask so that the expected 0755 does not depend on the environment the tests run in.
  const mode_t oldMask = ::umask(022);
  struct Case {
    const char* name;
    int error;
  };
  // The EINVAL rows are names that are not one plain component. The kernel's own mkdir would
  // answer EEXIST for ".." and ENOENT for an empty name, so EINVAL shows that the name is judged
  // before the kernel is asked.
  const Case cases[] = {
      {"new", 0},     {"folder", EEXIST}, {"file", EEXIST}, {"link", EEXIST},
      {"..", EINVAL}, {".", EINVAL},      {"", EINVAL},     {"new2/sub", EINVAL},
  };
  for (const Case& c : cases) EXPECT_EQ(m_services.CreateFolder(parent, c.name).Errno(), c.error) << c.name;
  ::umask(oldMask);
  EXPECT_EQ(Lstat(m_dir / "parent/new").st_mode & 07777, 0755u);
  EXPECT_FALSE(m_dir.Exists("parent/new2"));
  EXPECT_FALSE(m_dir.Exists("nowhere"));

  // A folder removed while open has nowhere to put anything.
  m_dir.MakeFolder("doomed");
  FolderHandle doomed = Open("doomed");
  // The open handle keeps the removed folder's inode alive, so the handle stays valid while new
  // entries in it are refused.
  ASSERT_EQ(::rmdir((m_dir / "doomed").c_str()), 0);
  EXPECT_EQ(m_services.CreateFolder(doomed, "A").Errno(), ENOENT);
}

TEST_F(FileServicesTest, OpenSubfolderRefusesLinksAndNonFolders) {
  m_dir.MakeFolder("sub");
  m_dir.MakeFolder("outside");
  m_dir.MakeFolder("chosen");
  m_dir.MakeFolder("chosen/A");
  // The target is relative to the link's own folder and does exist, so the refusal of B is due to
  // its being a link and not to a missing target.
  m_dir.MakeLink("chosen/B", "../outside");
  m_dir.WriteFile("chosen/C", "x");
  FolderHandle chosen = Open("chosen");
  struct Case {
    const char* name;
    int error;
  };
  // Asked for a folder without following, the kernel calls a link "not a folder".
  const Case cases[] = {{"A", 0}, {"B", ENOTDIR}, {"C", ENOTDIR}, {"D", ENOENT}, {"..", EINVAL}};
  for (const Case& c : cases) {
    FolderHandle sub;
    EXPECT_EQ(m_services.OpenSubfolder(chosen, c.name, sub).Errno(), c.error) << c.name;
    // A handle may be open only after success; a caller must not receive a usable folder together
    // with an error.
    EXPECT_EQ(sub.IsOpen(), c.error == 0) << c.name;
  }
}

// --- Move ---

TEST_F(FileServicesTest, MoveCarriesFilesLinksAndFoldersAndNeverReplaces) {
  m_dir.MakeFolder("from");
  m_dir.MakeFolder("to");
  m_dir.WriteFile("from/file", "data");
  m_dir.MakeLink("from/link", "file");
  // A folder without write permission is the demanding case: rename wants that permission on a
  // folder that changes parent, because its ".." entry is rewritten. The move is expected to
  // succeed all the same.
  m_dir.MakeFolder("from/folder", 0555);
  m_dir.WriteFile("from/taken", "new");
  m_dir.WriteFile("to/taken", "old");
  FolderHandle from = Open("from");
  FolderHandle to = Open("to");

  for (const char* name : {"file", "link", "folder"}) {
    EXPECT_TRUE(m_services.MoveNoReplace(from, name, to).Ok()) << name;
    EXPECT_FALSE(m_dir.Exists(std::string("from/") + name)) << name;
  }
  EXPECT_EQ(m_dir.ReadFile("to/file"), "data");
  // Lstat looks at the link itself, so a move that had followed it and carried over the target
  // would show up here.
  EXPECT_TRUE(S_ISLNK(Lstat(m_dir / "to/link").st_mode));
  EXPECT_TRUE(S_ISDIR(Lstat(m_dir / "to/folder").st_mode));

  // On a clash both sides must keep their contents, so the old file is neither replaced nor is the
  // source lost.
  EXPECT_EQ(m_services.MoveNoReplace(from, "taken", to).Errno(), EEXIST);
  EXPECT_EQ(m_dir.ReadFile("from/taken"), "new");
  EXPECT_EQ(m_dir.ReadFile("to/taken"), "old");
  EXPECT_EQ(m_services.MoveNoReplace(from, "missing", to).Errno(), ENOENT);
  EXPECT_EQ(m_services.MoveNoReplace(from, "..", to).Errno(), EINVAL);
}

TEST_F(FileServicesTest, MoveRefusesADestinationThatAppearedAfterTheScan) {
  m_dir.MakeFolder("A");
  m_dir.WriteFile("a.txt", "mine");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(m_services.SearchFolder(m_dir.FolderText(), entries).Ok());
  // Written after the scan, so nothing decided from its entries could take this file into account.
  // Only a check made as part of the move itself can protect it.
  m_dir.WriteFile("A/a.txt", "theirs");

  FolderHandle folder = Open("");
  FolderHandle index;
  ASSERT_TRUE(m_services.OpenSubfolder(folder, "A", index).Ok());
  EXPECT_EQ(m_services.MoveNoReplace(folder, "a.txt", index).Errno(), EEXIST);
  EXPECT_EQ(m_dir.ReadFile("a.txt"), "mine");
  EXPECT_EQ(m_dir.ReadFile("A/a.txt"), "theirs");
}

TEST_F(FileServicesTest, MoveWithoutTheNoReplaceFlagLinksThenUnlinks) {
  // Two ways for the rename to be unavailable: EINVAL where the file system does not support the
  // flag, ENOSYS where the kernel lacks the call. Each round uses its own folder because the moves
  // use up the sources.
  for (int missingFlag : {EINVAL, ENOSYS}) {
    SCOPED_TRACE(missingFlag);
    TempDir dir;
    dir.MakeFolder("from");
    dir.MakeFolder("to");
    dir.WriteFile("from/file", "data");
    dir.MakeLink("from/link", "file");
    dir.WriteFile("from/taken", "new");
    dir.WriteFile("to/taken", "old");
    dir.MakeFolder("from/folder");
    FolderHandle from, to;
    ASSERT_TRUE(m_faultyServices.OpenFolder(dir / "from", from).Ok());
    ASSERT_TRUE(m_faultyServices.OpenFolder(dir / "to", to).Ok());
    // The predicate accepts any path, so renameat2 keeps failing for the rest of the round, and a
    // successful move must have gone through link and unlink.
    m_faulty.FailWhere(
        FsCall::kRenameAt2, [](const std::string&) { return true; }, missingFlag);

    EXPECT_TRUE(m_faultyServices.MoveNoReplace(from, "file", to).Ok());
    EXPECT_FALSE(dir.Exists("from/file"));
    EXPECT_EQ(dir.ReadFile("to/file"), "data");

    EXPECT_TRUE(m_faultyServices.MoveNoReplace(from, "link", to).Ok());
    // Still a link at the destination, so the hard link was made to the symbolic link itself and
    // not to the file it points to.
    EXPECT_TRUE(S_ISLNK(Lstat(dir / "to/link").st_mode));

    EXPECT_EQ(m_faultyServices.MoveNoReplace(from, "taken", to).Errno(), EEXIST);
    EXPECT_EQ(dir.ReadFile("from/taken"), "new");
    EXPECT_EQ(dir.ReadFile("to/taken"), "old");

    // Folders cannot be linked: the rename's own error stands.
    EXPECT_EQ(m_faultyServices.MoveNoReplace(from, "folder", to).Errno(), missingFlag);
    EXPECT_TRUE(dir.Exists("from/folder"));
    EXPECT_FALSE(dir.Exists("to/folder"));

    // The source cannot be removed: the new name goes again.
    dir.WriteFile("from/stuck", "data");
    // Hits the unlink of from/stuck, made after to/stuck was linked. The next unlink works and
    // takes to/stuck back, so the file ends under its old name alone and the first error is the
    // one told.
    m_faulty.FailNth(FsCall::kUnlinkAt, 1, EACCES);
    EXPECT_EQ(m_faultyServices.MoveNoReplace(from, "stuck", to).Errno(), EACCES);
    EXPECT_EQ(dir.ReadFile("from/stuck"), "data");
    EXPECT_FALSE(dir.Exists("to/stuck"));
    // Clears the faults before the next round opens its folders and arms the other error number.
    m_faulty.Reset();
  }
}

// Another program puts a new file at the source's name just as the move's
// unlink of it reports an error.
class SourceReplacedOnUnlink : public FaultyFileSystem {
 public:
  // Works once: until it is set, calls pass straight through, so the folders can be prepared
  // first.
  bool armed = false;

  int UnlinkAt(int dirFd, const std::string& path, int flags) override {
    if (!armed) return FaultyFileSystem::UnlinkAt(dirFd, path, flags);
    // Cleared before the work, so that a later unlink, such as a rollback, would behave normally.
    armed = false;
    EXPECT_EQ(FaultyFileSystem::UnlinkAt(dirFd, path, flags), 0);
    // O_EXCL makes sure this is a new file. The moved one still lives under its destination name,
    // so its inode number cannot be reused and the two can be told apart by identity.
    const int fd = ::openat(dirFd, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "other", 5), 5);
    ::close(fd);
    // Errors are returned as negative errno values, here for an unlink that did take place.
    return -EIO;
  }
};

// Whatever a call of the move reports, and whether or not it did its work,
// the file ends under exactly one name, or under both when neither could go,
// and the outcome told is the one the disk shows.
TEST_F(FileServicesTest, AMoveWhoseCallsFailNeverLeavesTheFileUnderNoName) {
  constexpr FaultTime kAfter = FaultTime::kAfterEffect;
  // A null expectation means that the name must not exist; the comparisons below turn it into
  // "(gone)", as they do for a missing file.
  constexpr const char* kGone = nullptr;
  struct Case {
    const char* what;
    bool noFlag;  // renameat2 answers EINVAL to RENAME_NOREPLACE
    // A std::function and not a plain function pointer, because lambdas with a capture default do
    // not convert to one.
    std::function<void(SourceReplacedOnUnlink& fs)> arm;
    int error;
    const char* source;  // what the source name holds afterwards
    const char* destination;
  };
  // With a lost reply the call did its work, so the move must look at the disk and report 0. With
  // a call that was replaced by the error nothing moved, and the error stands. In the last row the
  // source name holds a stranger's file: the move is complete, and "other" must be left alone.
  const Case cases[] = {
      {"the rename's reply is lost", false, [&](auto& fs) { fs.FailNth(FsCall::kRenameAt2, 1, EIO, kAfter); },
       0, kGone, "data"},
      {"the rename fails", false, [](auto& fs) { fs.FailNth(FsCall::kRenameAt2, 1, EIO); }, EIO, "data",
       kGone},
      {"the rename moves it, then says it lacks the flag", false,
       [&](auto& fs) { fs.FailNth(FsCall::kRenameAt2, 1, EINVAL, kAfter); }, 0, kGone, "data"},
      {"the link's reply is lost", true, [&](auto& fs) { fs.FailNth(FsCall::kLinkAt, 1, EIO, kAfter); }, 0,
       kGone, "data"},
      {"the link fails", true, [](auto& fs) { fs.FailNth(FsCall::kLinkAt, 1, EIO); }, EIO, "data", kGone},
      {"the unlink's reply is lost", true, [&](auto& fs) { fs.FailNth(FsCall::kUnlinkAt, 1, EIO, kAfter); },
       0, kGone, "data"},
      {"the unlink is refused", true, [](auto& fs) { fs.FailNth(FsCall::kUnlinkAt, 1, EACCES); }, EACCES,
       "data", kGone},
      {"the unlink is refused, the rollback's reply lost", true,
       [&](auto& fs) {
         // The first unlink aims at the source, the second at the new destination name. The second
         // removes it although it reports EIO, so the rollback counts as done and EACCES is told.
         fs.FailNth(FsCall::kUnlinkAt, 1, EACCES);
         fs.FailNth(FsCall::kUnlinkAt, 2, EIO, kAfter);
       },
       EACCES, "data", kGone},
      {"the unlink and the rollback are refused", true,
       [](auto& fs) {
         // Here neither name goes, so the file stays under both. EIO, the rollback's error, is
         // told in place of EACCES, which sets this outcome apart from a clean rollback.
         fs.FailNth(FsCall::kUnlinkAt, 1, EACCES);
         fs.FailNth(FsCall::kUnlinkAt, 2, EIO);
       },
       EIO, "data", "data"},
      {"the source is replaced as its unlink fails", true, [](auto& fs) { fs.armed = true; }, 0, "other",
       "data"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.MakeFolder("from");
    dir.MakeFolder("to");
    dir.WriteFile("from/file", "data");
    // Declared before the handles, so it is destroyed after them: handles close through the file
    // system they were opened with. A new one for each case also starts without earlier faults or
    // counts.
    SourceReplacedOnUnlink fs;
    FolderHandle from, to;
    ASSERT_TRUE(FileServices(fs).OpenFolder(dir / "from", from).Ok());
    ASSERT_TRUE(FileServices(fs).OpenFolder(dir / "to", to).Ok());
    if (c.noFlag) {
      fs.FailWhere(
          FsCall::kRenameAt2, [](const std::string&) { return true; }, EINVAL);
    }
    // Armed only now, so that the two folder opens above run undisturbed.
    c.arm(fs);

    EXPECT_EQ(FileServices(fs).MoveNoReplace(from, "file", to).Errno(), c.error) << c.what;
    EXPECT_EQ(dir.Exists("from/file") ? dir.ReadFile("from/file") : "(gone)", c.source ? c.source : "(gone)")
        << c.what;
    EXPECT_EQ(dir.Exists("to/file") ? dir.ReadFile("to/file") : "(gone)",
              c.destination ? c.destination : "(gone)")
        << c.what;
  }
}

// --- Delete ---

TEST_F(FileServicesTest, DeleteIfUnchangedRefusesAChangedSource) {
  struct Case {
    const char* what;
    // An ASSERT inside one of these functions leaves only that function, so the checks after the
    // change still run.
    void (*change)(const TempDir& dir);
    int error;
  };
  const Case cases[] = {
      {"unchanged", [](const TempDir&) {}, 0},
      {"grown", [](const TempDir& dir) { dir.WriteFile("f", "content+"); }, EBUSY},
      {"touched",
       [](const TempDir& dir) {
         // UTIME_OMIT leaves the access time alone. Size and inode stay the same too, so the
         // modification time is the only part of the identity that differs.
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1234, 5}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
       },
       EBUSY},
      {"replaced by a twin",
       [](const TempDir& dir) {
         // The old inode stays alive under "keep", so its number is not reused.
         ASSERT_EQ(::link((dir / "f").c_str(), (dir / "keep").c_str()), 0);
         dir.WriteFile("twin", "content");
         const struct stat old = Lstat(dir / "f");
         // The twin gets the same size, 7 bytes, and the same times as the original, which leaves
         // the inode number as the only way to notice the swap.
         const struct timespec times[2] = {old.st_atim, old.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "twin").c_str(), times, 0), 0);
         ASSERT_EQ(::rename((dir / "twin").c_str(), (dir / "f").c_str()), 0);
       },
       EBUSY},
      {"gone", [](const TempDir& dir) { ASSERT_EQ(::unlink((dir / "f").c_str()), 0); }, ENOENT},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteFile("f", "content");
    const struct stat st = Lstat(dir / "f");
    // Recorded before the change, as a caller would hold it from an earlier look at the file.
    const FileIdentity identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    c.change(dir);
    FolderHandle folder;
    ASSERT_TRUE(m_services.OpenFolder(dir.Path(), folder).Ok());
    EXPECT_EQ(m_services.DeleteIfUnchanged(folder, "f", identity).Errno(), c.error) << c.what;
    // The file survives only the EBUSY cases: with 0 it was deleted, and with ENOENT it was gone
    // beforehand.
    EXPECT_EQ(dir.Exists("f"), c.error == EBUSY) << c.what;
  }
}

TEST_F(FileServicesTest, DeleteIfUnchangedTellsADeleteWhoseReplyWasLostAsDone) {
  struct Case {
    const char* what;
    FaultTime when;
    int error;
  };
  // Both rows make the unlink report EIO. Only the disk tells them apart: the file is still there
  // in the first and gone in the second, which must therefore count as success.
  const Case cases[] = {{"refused", FaultTime::kInsteadOfCall, EIO},
                        {"reply lost", FaultTime::kAfterEffect, 0}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteFile("f", "content");
    const struct stat st = Lstat(dir / "f");
    FaultyFileSystem faulty;
    FolderHandle folder;
    ASSERT_TRUE(FileServices(faulty).OpenFolder(dir.Path(), folder).Ok());
    faulty.FailNth(FsCall::kUnlinkAt, 1, EIO, c.when);
    const FileIdentity identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    EXPECT_EQ(FileServices(faulty).DeleteIfUnchanged(folder, "f", identity).Errno(), c.error) << c.what;
    EXPECT_EQ(dir.Exists("f"), c.error != 0) << c.what;
  }
}

// --- Log ---

TEST_F(FileServicesTest, WriteLogTruncatesOrAppends) {
  const std::string log = m_dir / "Zentabi.log";
  const mode_t oldMask = ::umask(022);
  EXPECT_TRUE(m_services.WriteLog(log, "first\r\n", LogWrite::kAppend).Ok());
  ::umask(oldMask);
  // 0644 is what mask 022 leaves of 0666, so a new log is readable by others but writable only by
  // its owner.
  EXPECT_EQ(Lstat(log).st_mode & 07777, 0644u);
  EXPECT_TRUE(m_services.WriteLog(log, "second\r\n", LogWrite::kAppend).Ok());
  EXPECT_EQ(m_dir.ReadFile("Zentabi.log"), "first\r\nsecond\r\n");
  EXPECT_TRUE(m_services.WriteLog(log, "head\r\n", LogWrite::kTruncate).Ok());
  // Appending nothing must succeed and leave the contents as they are.
  EXPECT_TRUE(m_services.WriteLog(log, "", LogWrite::kAppend).Ok());
  EXPECT_EQ(m_dir.ReadFile("Zentabi.log"), "head\r\n");
}

// Takes at most three bytes per write, as a pipe or a full disk may.
class ShortWrites : public FaultyFileSystem {
 public:
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    // Passes through the base class, so the shortened writes still reach the file and are counted.
    return FaultyFileSystem::Write(fd, buffer, std::min<size_t>(size, 3));
  }
};

TEST_F(FileServicesTest, WriteLogWritesEveryByteThroughShortWrites) {
  ShortWrites shortWrites;
  const std::string bytes = "a line longer than three bytes\r\n";
  EXPECT_TRUE(FileServices(shortWrites).WriteLog(m_dir / "log", bytes, LogWrite::kTruncate).Ok());
  EXPECT_EQ(m_dir.ReadFile("log"), bytes);
  // The text is 32 bytes long, so it takes eleven writes: ten of three bytes and a last one of
  // two. Stopping after the first short write would leave only "a l".
  EXPECT_GT(shortWrites.Calls(FsCall::kWrite), 10);
}

TEST_F(FileServicesTest, WriteLogReportsTheFirstFailureAndClosesAlways) {
  m_dir.MakeFolder("folder");
  struct Case {
    const char* what;
    std::string path;
    void (*arm)(FaultyFileSystem& faulty);
    int error;
  };
  const Case cases[] = {
      {"missing folder", m_dir / "missing/log", [](FaultyFileSystem&) {}, ENOENT},
      {"a folder", m_dir / "folder", [](FaultyFileSystem&) {}, EISDIR},
      {"disk full", m_dir / "log", [](FaultyFileSystem& f) { f.FailNth(FsCall::kWrite, 1, ENOSPC); }, ENOSPC},
      {"close fails", m_dir / "log", [](FaultyFileSystem& f) { f.FailNth(FsCall::kClose, 1, EIO); }, EIO},
      {"write then close fail", m_dir / "log",
       [](FaultyFileSystem& f) {
         // Both calls fail, and the earlier ENOSPC must win, since it explains the missing bytes.
         f.FailNth(FsCall::kWrite, 1, ENOSPC);
         f.FailNth(FsCall::kClose, 1, EIO);
       },
       ENOSPC},
  };
  for (const Case& c : cases) {
    // Drops the previous case's faults and call counts, so the close count below belongs to this
    // case alone.
    m_faulty.Reset();
    c.arm(m_faulty);
    EXPECT_EQ(m_faultyServices.WriteLog(c.path, "line\r\n", LogWrite::kAppend).Errno(), c.error) << c.what;
    // ENOENT and EISDIR come from the open, so there is no descriptor to close. In the other cases
    // close is called exactly once, even after a failed write, and a failing close is not
    // repeated: Linux has released the descriptor by then.
    EXPECT_EQ(m_faulty.Calls(FsCall::kClose), c.error == ENOENT || c.error == EISDIR ? 0 : 1) << c.what;
  }
}

// A log found under the name is truncated only after it was looked at and
// found the user's own: a failed look or truncation leaves it whole.
TEST_F(FileServicesTest, AFoundLogIsTruncatedOnlyAfterItsLook) {
  const std::string log = m_dir / "Zentabi.log";
  for (const FsCall failing : {FsCall::kFstat, FsCall::kFtruncate}) {
    // Written anew in each round, so both failures start from the same contents.
    m_dir.WriteFile("Zentabi.log", "old\r\n");
    m_faulty.Reset();
    m_faulty.FailNth(failing, 1, EIO);
    EXPECT_EQ(m_faultyServices.WriteLog(log, "new\r\n", LogWrite::kTruncate).Errno(), EIO)
        << FsCallName(failing);
    // Opening with O_TRUNC would have emptied the file before either call could fail; the old line
    // surviving shows that truncation is a separate, later step.
    EXPECT_EQ(m_dir.ReadFile("Zentabi.log"), "old\r\n") << FsCallName(failing);
    EXPECT_EQ(m_faulty.Calls(FsCall::kClose), 1) << FsCallName(failing);
  }
}

}  // namespace
}  // namespace zentabi
