// The keeper of replaced files over real folders: the home trash, a file
// system's own trash, the backup folder, a file system that cannot link, and
// every call of a keep failed in turn.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FsTestSupport.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "keep/KeptFileRestore.h"
#include "keep/ReplacedFileKeeper.h"

namespace zentabi {
namespace {

using testing::Lstat;
using testing::OpenDescriptorCount;
using testing::SmallTmpfs;
using testing::TempDir;

// A fixed name in place of the dated one a run gets, so that the tests can spell out the backup
// path beforehand.
const std::string kBackupName = ".zentabi-replaced-test";

// Uses lstat, so a link counts as existing even when its target is gone. Any failure of the call
// reads as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Truncates and rewrites in place: a file that exists keeps its inode, and its other hard links
// show the new bytes too. Tests that need a different file under the same name must unlink it
// first.
void WriteAt(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as empty, so a test that has to tell missing from empty also
// asks Exists.
std::string ReadAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void MakeDir(const std::string& path, mode_t mode = 0755) {
  ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
  // mkdir takes the umask out of the mode: with 022, a wanted 0777 would become 0755. The chmod
  // sets the exact bits, which the sticky and the writable-by-others cases depend on.
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Every entry that is not a folder below root, as paths from root.
std::set<std::string> FilesBelow(const std::string& root) {
  // nftw takes a plain function pointer with no argument for the caller's data, so the lambda
  // cannot capture and reaches the result through statics. Two walks must therefore not run at the
  // same time.
  static std::set<std::string>* found;
  static size_t skip;
  std::set<std::string> files;
  found = &files;
  // One more than the root's length, to drop the slash as well: for root /mnt/d, /mnt/d/in/A/a.txt
  // becomes in/A/a.txt.
  skip = root.size() + 1;
  ::nftw(
      root.c_str(),
      [](const char* path, const struct stat* st, int, struct FTW*) {
        // The walk also visits the root, which this test leaves out as a folder. FTW_PHYS reports
        // links as themselves, so a link to a folder is listed and not entered.
        if (!S_ISDIR(st->st_mode)) found->insert(std::string(path).substr(skip));
        return 0;
      },
      16, FTW_PHYS);
  return files;
}

// Empties a folder without removing it (a mount point stays).
void ClearBelow(const std::string& root) {
  static size_t rootLength;
  rootLength = root.size();
  ::nftw(
      root.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) {
        // FTW_DEPTH hands over a folder after its contents, so it is empty when remove reaches it.
        // The root comes last, and since its path is not longer than rootLength it stays. FTW_PHYS
        // keeps the walk from following links out of the folder.
        return std::string(path).size() > rootLength ? ::remove(path) : 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

// The test's own reading of a .trashinfo Path: %XX back to its byte.
std::optional<std::string> PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // For a%20b the digits are 20 and the byte is a space; i then moves past both digits, and the
    // loop's own step past the percent sign. A cut-off %4 gives one digit only and is refused, as
    // is a percent sign at the very end, where substr returns an empty string.
    const std::string hex = text.substr(i + 1, 2);
    if (hex.size() != 2 || hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
      return std::nullopt;
    }
    out += static_cast<char>(std::strtoul(hex.c_str(), nullptr, 16));
    i += 2;
  }
  return out;
}

struct TrashInfo {
  std::string path;  // decoded
  std::string date;
};

// Parses the whole .trashinfo, failing the test on any other shape.
TrashInfo ReadTrashInfo(const std::string& file) {
  const std::string text = ReadAt(file);
  // The whole text has to match, so an extra line or a missing last newline fails. Path admits
  // only letters, digits and a few plain signs besides the percent sign, so a space, newline or
  // byte above 127 must have been written as %XX.
  static const std::regex shape(
      "\\[Trash "
      "Info\\]\nPath=([A-Za-z0-9._~/%-]*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n");
  std::smatch match;
  EXPECT_TRUE(std::regex_match(text, match, shape)) << file << ":\n" << text;
  // The function returns a value and so cannot use ASSERT; the failure is recorded above, and the
  // empty result lets the caller's comparisons go on.
  if (match.empty()) return {};
  const std::optional<std::string> path = PercentDecoded(match[1].str());
  EXPECT_TRUE(path.has_value()) << match[1].str();
  return TrashInfo{path.value_or(""), match[2].str()};
}

// A chosen folder "in" below root with the index folder "A" open, and a
// keeper of the run over it.
class Scene {
 public:
  // Folders that are already there are kept, so a test may prepare the root first. They are made
  // by direct system calls, but the index folder is opened through fs: a faulty file system sees
  // that call before the keep makes its own.
  Scene(const std::string& root, const std::string& homeTrash, FileSystem& fs = PosixFileSystem())
      : m_chosen(root + "/in"),
        m_services(fs),
        m_keeper(m_services, KeepPlaces{homeTrash, ::geteuid(), kBackupName}, m_chosen) {
    if (!Exists(m_chosen)) MakeDir(m_chosen);
    if (!Exists(m_chosen + "/A")) MakeDir(m_chosen + "/A");
    EXPECT_TRUE(m_services.OpenFolder(m_chosen + "/A", m_index).Ok());
  }

  std::string Index(const std::string& name = "") const {
    return m_chosen + "/A" + (name.empty() ? "" : "/" + name);
  }
  const std::string& Chosen() const { return m_chosen; }
  const FolderHandle& IndexFolder() const { return m_index; }
  ReplacedFileKeeper& Keeper() { return m_keeper; }

  // errno, 0 when kept.
  int Keep(const std::string& name, KeptFile& kept) {
    const struct stat old = Lstat(Index(name));
    return m_keeper.Keep(m_index, "A", name, old, kept).Errno();
  }
  Status Restore(const KeptFile& kept, const std::string& name) {
    return RestoreKept(m_services, kept, m_chosen, m_index, name);
  }

 private:
  // Members are built in this order whatever the constructor's list says: the keeper is made from
  // m_services and m_chosen, so it has to stay below both.
  std::string m_chosen;
  FileServices m_services;
  FolderHandle m_index;
  ReplacedFileKeeper m_keeper;
};

std::string KeptPath(const KeptFile& kept) {
  return kept.folder + "/" + kept.name;
}

// The home trash lies on the folder's file system, not yet made.
class HomeTrashTest : public ::testing::Test {
 protected:
  TempDir m_dir;
  // Built from m_dir and used by m_scene, so the order of the three matters. Not even the folder
  // data exists yet, and the keep has to make it too.
  std::string m_trash = m_dir / "data/Trash";
  Scene m_scene{m_dir.Path(), m_trash};
};

TEST_F(HomeTrashTest, KeepsASecondNameOfTheFileWithItsOriginalPlace) {
  // The name has to pass through as raw bytes: 0xff never occurs in UTF-8, so any conversion of
  // the text would change it. In the info file the percent sign must become %25 and the newline
  // %0A, or the entry would be misread or split in two.
  const std::string hostile = std::string("a b%#?\n\xff\xe3\x81\x82") + "\x81\x5c.txt";
  WriteAt(m_scene.Index(hostile), "old bytes");
  const struct stat before = Lstat(m_scene.Index(hostile));

  KeptFile kept;
  ASSERT_EQ(m_scene.Keep(hostile, kept), 0);
  EXPECT_EQ(kept.folder, m_trash + "/files");
  EXPECT_EQ(kept.name, hostile);
  EXPECT_EQ(kept.infoPath, m_trash + "/info/" + hostile + ".trashinfo");
  EXPECT_FALSE(kept.moved);
  EXPECT_EQ(kept.identity.inode, before.st_ino);
  EXPECT_EQ(kept.identity.size, before.st_size);
  EXPECT_EQ(kept.identity.modified.tv_nsec, before.st_mtim.tv_nsec);

  // The destination name still holds the file: a second name, not a copy.
  EXPECT_EQ(Lstat(m_scene.Index(hostile)).st_ino, before.st_ino);
  EXPECT_EQ(Lstat(KeptPath(kept)).st_ino, before.st_ino);
  EXPECT_EQ(Lstat(KeptPath(kept)).st_nlink, 2u);

  const TrashInfo info = ReadTrashInfo(kept.infoPath);
  // In the home trash the original place is an absolute path, while a trash at the top of another
  // file system records it from that top folder.
  EXPECT_EQ(info.path, m_scene.Chosen() + "/A/" + hostile);
  for (const std::string& folder : {m_dir / "data", m_trash, m_trash + "/files", m_trash + "/info"}) {
    EXPECT_EQ(Lstat(folder).st_mode & 07777, 0700u) << folder;
  }
}

TEST_F(HomeTrashTest, AKeepOfATakenNameGetsTheNextSlotEvenForTheLongestName) {
  // 255 bytes is the usual limit for a name on Linux. With .trashinfo added, 10 bytes more, it
  // would be 265, so the long name cannot be used whole in the trash. That is why the checks below
  // compare the .2 ending and not the full name.
  for (const std::string& name : {std::string("a.txt"), std::string(255, 'n')}) {
    SCOPED_TRACE(name.size());
    WriteAt(m_scene.Index(name), "first");
    KeptFile first;
    ASSERT_EQ(m_scene.Keep(name, first), 0);
    // The copy took the name; a later row replaces it again.
    ASSERT_EQ(::unlink(m_scene.Index(name).c_str()), 0);
    WriteAt(m_scene.Index(name), "second");
    KeptFile second;
    ASSERT_EQ(m_scene.Keep(name, second), 0);

    EXPECT_NE(first.name, second.name);
    EXPECT_EQ(second.name.substr(second.name.size() - 2), ".2");
    EXPECT_EQ(ReadAt(KeptPath(first)), "first");
    EXPECT_EQ(ReadAt(KeptPath(second)), "second");
    // Only the slot's name differs; both infos must still lead back to the same original place.
    EXPECT_EQ(ReadTrashInfo(first.infoPath).path, ReadTrashInfo(second.infoPath).path);
  }
}

TEST_F(HomeTrashTest, ReleaseTakesBackOnlyASecondName) {
  WriteAt(m_scene.Index("a.txt"), "old");
  KeptFile kept;
  ASSERT_EQ(m_scene.Keep("a.txt", kept), 0);
  // The name in A still holds the same file, so the kept name is a spare one and can go together
  // with its info.
  m_scene.Keeper().Release(m_scene.IndexFolder(), "a.txt", kept);
  EXPECT_FALSE(Exists(KeptPath(kept)));
  EXPECT_FALSE(Exists(kept.infoPath));
  EXPECT_EQ(ReadAt(m_scene.Index("a.txt")), "old");

  // Once another file holds the name, the kept one is the only copy left.
  ASSERT_EQ(m_scene.Keep("a.txt", kept), 0);
  ASSERT_EQ(::unlink(m_scene.Index("a.txt").c_str()), 0);
  // The kept name still holds the old inode, so the new file is sure to get another number, and
  // Release can tell that the name is no longer the kept file's.
  WriteAt(m_scene.Index("a.txt"), "new");
  m_scene.Keeper().Release(m_scene.IndexFolder(), "a.txt", kept);
  EXPECT_EQ(ReadAt(KeptPath(kept)), "old");
  EXPECT_TRUE(Exists(kept.infoPath));
}

TEST_F(HomeTrashTest, RestoreBringsTheFileBackAndRemovesItsInfo) {
  WriteAt(m_scene.Index("a.txt"), "old");
  // Comparing inodes shows that the file itself comes back, which equal bytes alone would not
  // prove.
  const ino_t inode = Lstat(m_scene.Index("a.txt")).st_ino;
  KeptFile kept;
  ASSERT_EQ(m_scene.Keep("a.txt", kept), 0);
  ASSERT_EQ(::unlink(m_scene.Index("a.txt").c_str()), 0);  // undo took the copy away

  ASSERT_TRUE(m_scene.Restore(kept, "a.txt").Ok());
  EXPECT_EQ(Lstat(m_scene.Index("a.txt")).st_ino, inode);
  EXPECT_EQ(ReadAt(m_scene.Index("a.txt")), "old");
  EXPECT_FALSE(Exists(KeptPath(kept)));
  EXPECT_FALSE(Exists(kept.infoPath));
}

TEST_F(HomeTrashTest, RestoreRefusesWhatItCannotDoSafely) {
  struct Case {
    const char* what;
    std::function<void(const Scene& scene, KeptFile& kept)> change;
    int error;
  };
  const Case cases[] = {
      {"name taken", [](const Scene& scene, KeptFile&) { WriteAt(scene.Index("a.txt"), "new"); }, EEXIST},
      {"kept file changed", [](const Scene&, KeptFile& kept) { WriteAt(KeptPath(kept), "changed"); }, ESTALE},
      {"kept file gone", [](const Scene&, KeptFile& kept) { ::unlink(KeptPath(kept).c_str()); }, ENOENT},
      {"not a trash", [](const Scene&, KeptFile& kept) { kept.infoPath = "/tmp/x.trashinfo"; }, EPERM},
      {"info of another file", [](const Scene&, KeptFile& kept) { kept.infoPath += "x"; }, EPERM},
      {"backup outside the folder", [](const Scene&, KeptFile& kept) { kept.infoPath.clear(); }, EPERM},
      {"a step up",
       [](const Scene& scene, KeptFile& kept) {
         kept.folder = scene.Chosen() + "/../" + kept.folder.substr(kept.folder.rfind("/data/") + 1);
         kept.infoPath.clear();
       },
       EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(m_scene.Index("a.txt").c_str());
    WriteAt(m_scene.Index("a.txt"), "old");
    KeptFile kept;
    ASSERT_EQ(m_scene.Keep("a.txt", kept), 0);
    ASSERT_EQ(::unlink(m_scene.Index("a.txt").c_str()), 0);
    const KeptFile original = kept;
    c.change(m_scene, kept);
    const std::string atName = Exists(m_scene.Index("a.txt")) ? ReadAt(m_scene.Index("a.txt")) : "";

    EXPECT_EQ(m_scene.Restore(kept, "a.txt").Errno(), c.error);
    EXPECT_EQ(Exists(m_scene.Index("a.txt")) ? ReadAt(m_scene.Index("a.txt")) : "", atName);
    EXPECT_EQ(Exists(KeptPath(original)), c.error != ENOENT);
    EXPECT_TRUE(Exists(original.infoPath));
    ::unlink(KeptPath(original).c_str());
    ::unlink(original.infoPath.c_str());
  }
}

// A file system that cannot link (or refuses to): the file itself goes to
// the trash, and back when the copy does not take its name.
TEST(ReplacedFileKeeperTest, WhereNoLinkCanBeMadeTheFileIsMovedAndReleasePutsItBack) {
  TempDir dir;
  FaultyFileSystem faulty;
  // Each linkat fails for as long as the test runs, so Release too has to bring the file back
  // without making a link.
  faulty.FailWhere(
      FsCall::kLinkAt, [](const std::string&) { return true; }, EPERM);
  Scene scene(dir.Path(), dir / "Trash", faulty);
  WriteAt(scene.Index("a.txt"), "old");
  const ino_t inode = Lstat(scene.Index("a.txt")).st_ino;

  KeptFile kept;
  ASSERT_EQ(scene.Keep("a.txt", kept), 0);
  // The flag tells that the kept name is now the only one, so until Release the name in A is free.
  EXPECT_TRUE(kept.moved);
  EXPECT_FALSE(Exists(scene.Index("a.txt")));
  EXPECT_EQ(Lstat(KeptPath(kept)).st_ino, inode);
  EXPECT_TRUE(Exists(kept.infoPath));

  scene.Keeper().Release(scene.IndexFolder(), "a.txt", kept);
  EXPECT_EQ(Lstat(scene.Index("a.txt")).st_ino, inode);
  EXPECT_FALSE(Exists(KeptPath(kept)));
  EXPECT_FALSE(Exists(kept.infoPath));
}

// A trash on the same device number but through another mount (a bind
// mount): link and rename say EXDEV, and the backup folder takes the file.
TEST(ReplacedFileKeeperTest, ATrashNoLinkOrRenameCanReachGivesWayToTheBackupFolder) {
  TempDir dir;
  FaultyFileSystem faulty;
  // Only the first call of each kind fails: both ways into the trash are shut, but the later link
  // into the backup folder works. So the file ends up with two names and is not moved.
  faulty.FailNth(FsCall::kLinkAt, 1, EXDEV);
  faulty.FailNth(FsCall::kRenameAt2, 1, EXDEV);
  Scene scene(dir.Path(), dir / "Trash", faulty);
  WriteAt(scene.Index("a.txt"), "old");
  const ino_t inode = Lstat(scene.Index("a.txt")).st_ino;

  KeptFile kept;
  ASSERT_EQ(scene.Keep("a.txt", kept), 0);
  EXPECT_EQ(kept.folder, scene.Chosen() + "/" + kBackupName + "/A");
  EXPECT_TRUE(kept.infoPath.empty());
  EXPECT_EQ(Lstat(KeptPath(kept)).st_ino, inode);
  EXPECT_EQ(Lstat(scene.Index("a.txt")).st_ino, inode);
  // Nothing of the attempt is left in the trash.
  EXPECT_TRUE(!Exists(dir / "Trash/info/a.txt.trashinfo"));
}

// The folder on a file system of its own, the home trash elsewhere: that
// file system's top folder holds the trash, or the run's backup folder the
// file when no trash there may be used.
TEST(ReplacedFileKeeperTest, OnAnotherFileSystemTheTrashOfItsTopFolderOrTheBackupIsUsed) {
  struct Case {
    const char* what;
    std::function<void(const std::string& top)> prepare;
    // The 0 in these names is the user id of root, which the test checks for below.
    std::string trash;  // from the top folder; "" for the backup folder
  };
  // A shared .Trash counts only as a real folder with the sticky bit; otherwise .Trash-0 is tried.
  // If that is a file, a link or writable by others, the backup folder is used. Both links lead to
  // folders whose modes would be accepted, so it is the link itself that rules them out.
  const Case cases[] = {
      {"nothing there yet", [](const std::string&) {}, ".Trash-0"},
      {"a shared sticky .Trash", [](const std::string& top) { MakeDir(top + "/.Trash", 01777); }, ".Trash/0"},
      {"a .Trash without the sticky bit", [](const std::string& top) { MakeDir(top + "/.Trash", 0777); },
       ".Trash-0"},
      {"a .Trash that is a link",
       [](const std::string& top) {
         MakeDir(top + "/shared", 01777);
         ASSERT_EQ(::symlink("shared", (top + "/.Trash").c_str()), 0);
       },
       ".Trash-0"},
      {"a .Trash-0 that is a file", [](const std::string& top) { WriteAt(top + "/.Trash-0", ""); }, ""},
      {"a .Trash-0 that is a link",
       [](const std::string& top) {
         MakeDir(top + "/mine", 0700);
         ASSERT_EQ(::symlink("mine", (top + "/.Trash-0").c_str()), 0);
       },
       ""},
      {"a .Trash-0 others may write in", [](const std::string& top) { MakeDir(top + "/.Trash-0", 0777); },
       ""},
  };
  ASSERT_EQ(::geteuid(), 0u) << "the trash names below are root's";
  SmallTmpfs disk;
  if (!disk.Mounted()) SKIP_UNLESS_CI(disk.WhyNot());
  TempDir home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearBelow(disk.Path());
    c.prepare(disk.Path());
    Scene scene(disk.Path(), home / "Trash");
    const std::string name = "a b\n.txt";
    WriteAt(scene.Index(name), "old");
    const ino_t inode = Lstat(scene.Index(name)).st_ino;

    KeptFile kept;
    ASSERT_EQ(scene.Keep(name, kept), 0);
    EXPECT_EQ(Lstat(KeptPath(kept)).st_ino, inode);
    // The home trash is on another file system, where no link from the disk can reach. It must be
    // passed over without even being made.
    EXPECT_FALSE(Exists(home / "Trash"));
    if (!c.trash.empty()) {
      const std::string root = disk / c.trash;
      EXPECT_EQ(kept.folder, root + "/files");
      EXPECT_EQ(Lstat(root).st_mode & 07777, 0700u);
      // Relative to the top folder, so that it holds wherever the disk is mounted.
      EXPECT_EQ(ReadTrashInfo(kept.infoPath).path, "in/A/" + name);
      continue;
    }
    const std::string backup = scene.Chosen() + "/" + kBackupName;
    EXPECT_EQ(kept.folder, backup + "/A");
    EXPECT_EQ(kept.infoPath, "");
    EXPECT_EQ(Lstat(backup).st_mode & 07777, 0700u);
    EXPECT_EQ(Lstat(kept.folder).st_mode & 07777, 0700u);
    // The kept file must be the only one there: no info or leftover file lies beside it.
    EXPECT_EQ(FilesBelow(backup), std::set<std::string>{"A/" + name});

    // Undo brings it back and leaves no empty backup folder.
    ASSERT_EQ(::unlink(scene.Index(name).c_str()), 0);
    ASSERT_TRUE(scene.Restore(kept, name).Ok());
    EXPECT_EQ(Lstat(scene.Index(name)).st_ino, inode);
    EXPECT_FALSE(Exists(backup));
  }
}

TEST(KeepPlacesTest, TheHomeTrashFollowsTheEnvironment) {
  struct Case {
    const char* what;
    const char* dataHome;  // nullptr: unset
    const char* home;
    std::string trash;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", "/data/x", "/home/u", "/data/x/Trash"},
      {"a relative XDG_DATA_HOME is ignored", "rel", "/home/u", "/home/u/.local/share/Trash"},
      {"no XDG_DATA_HOME", nullptr, "/home/u", "/home/u/.local/share/Trash"},
  };
  // Copies the value, since a later setenv may change or free what getenv returned. An unset
  // variable stays apart from an empty one, so each can be put back as it was.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> dataHome = saved("XDG_DATA_HOME");
  const std::optional<std::string> home = saved("HOME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.dataHome) {
      ::setenv("XDG_DATA_HOME", c.dataHome, 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    ::setenv("HOME", c.home, 1);
    const KeepPlaces places = KeepPlacesFromEnvironment(timespec{1'800'000'000, 0});
    EXPECT_EQ(places.homeTrash, c.trash);
    EXPECT_EQ(places.uid, ::geteuid());
    // Checks only the shape, eight digits and then six, and not the date itself.
    EXPECT_TRUE(std::regex_match(places.backupName, std::regex("\\.zentabi-replaced-\\d{8}-\\d{6}")))
        << places.backupName;
  }
  // The environment belongs to the whole process, so later tests would otherwise see the last
  // row's values. The loop above uses EXPECT only, so a failed row does not skip this step.
  for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", dataHome}, std::pair{"HOME", home}}) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
}

// Every call a keep makes, failed in turn, on a file system of the test's
// own (so that a trash made at its top stays there): a keep that fails
// leaves the destination holding the original and nothing else behind; one
// that succeeds leaves exactly the second name and its info.
class KeepFaultSweepTest : public ::testing::Test {
 protected:
  struct World {
    const char* what;
    bool homeTrashHere;                               // else the home trash is on another file system
    std::function<void(const std::string&)> prepare;  // the top folder before the keep
    // Makes each linkat fail with EPERM, so the keep has to move the file; the sweep's own fault
    // comes on top of that.
    bool noLinks;
  };

  // Fails call 1 of a keep, then call 2 of a fresh keep, and so on until a keep ends before its
  // nth call. If a keep makes 12 calls, rounds 1 to 12 each meet the fault, and round 13 runs
  // without it, checks the plain result and ends the sweep.
  void Sweep(const World& world, const char* errorName, int error, FaultTime when) {
    for (long n = 1;; ++n) {
      SCOPED_TRACE(std::string(world.what) + ", call " + std::to_string(n) + " fails with " + errorName +
                   (when == FaultTime::kAfterEffect ? " after its effect" : ""));
      ClearBelow(m_disk.Path());
      world.prepare(m_disk.Path());
      // Starts from what prepare put there, such as a .Trash-0 file, so that this too must outlast
      // the keep.
      std::set<std::string> expected = FilesBelow(m_disk.Path());
      // Counted before the scene opens its folder and compared after the scene is gone, so what is
      // left over can only be a descriptor that was not closed.
      const size_t descriptors = OpenDescriptorCount();
      bool reached = false;
      {
        FaultyFileSystem faulty;
        Scene scene(m_disk.Path(), world.homeTrashHere ? m_disk / "data/Trash" : m_home / "Trash", faulty);
        WriteAt(scene.Index("a.txt"), "old");
        expected.insert("in/A/a.txt");
        const ino_t inode = Lstat(scene.Index("a.txt")).st_ino;
        // Building the scene has already made calls through faulty. The count has to start here
        // for n to mean the nth call of the keep.
        faulty.Reset();
        if (world.noLinks)
          faulty.FailWhere(
              FsCall::kLinkAt, [](const std::string&) { return true; }, EPERM);
        faulty.FailNthOfAny(n, error, when);

        KeptFile kept;
        const int result = scene.Keep("a.txt", kept);
        reached = faulty.TotalCalls() >= n;
        faulty.Reset();
        // A keep may succeed in spite of the fault by taking another way, so either result is
        // accepted, as long as the disk fits it.
        if (result == 0) {
          EXPECT_EQ(Lstat(KeptPath(kept)).st_ino, inode);
          EXPECT_EQ(Exists(scene.Index("a.txt")), !kept.moved);
          if (kept.moved) expected.erase("in/A/a.txt");
          expected.insert(KeptPath(kept).substr(m_disk.Path().size() + 1));
          if (!kept.infoPath.empty()) {
            const std::string path = ReadTrashInfo(kept.infoPath).path;
            // The home trash records an absolute path and the top folder's trash a relative one.
            // Cutting at in/A/ makes both comparable: /mnt/d/in/A/a.txt gives in/A/a.txt.
            EXPECT_EQ(path.substr(path.find("in/A/")), "in/A/a.txt");
            expected.insert(kept.infoPath.substr(m_disk.Path().size() + 1));
          }
        } else {
          EXPECT_EQ(Lstat(scene.Index("a.txt")).st_ino, inode);
          EXPECT_EQ(ReadAt(scene.Index("a.txt")), "old");
        }
        // Compares every file on the disk, so a stray info or a second kept name fails the test.
        // FilesBelow leaves out folders, so empty trash folders made on the way are allowed.
        EXPECT_EQ(FilesBelow(m_disk.Path()), expected);
      }
      EXPECT_EQ(OpenDescriptorCount(), descriptors);
      // Stops at the first failing round, as the later ones would mostly repeat its message.
      if (HasFailure() || !reached) return;
    }
  }

  void SetUp() override {
    if (!m_disk.Mounted()) SKIP_UNLESS_CI(m_disk.WhyNot());
  }

  SmallTmpfs m_disk;
  TempDir m_home;
};

TEST_F(KeepFaultSweepTest, NothingIsLostOrLeftWhicheverCallFails) {
  const auto nothing = [](const std::string&) {};
  // A file called .Trash-0 stands where root's own trash would go, which sends the keep to the
  // backup folder as in the table of the earlier test.
  const World worlds[] = {
      {"home trash", true, nothing, false},
      {"top folder's trash", false, nothing, false},
      {"backup folder", false, [](const std::string& top) { WriteAt(top + "/.Trash-0", ""); }, false},
      {"home trash without links", true, nothing, true},
      {"backup folder without links", false, [](const std::string& top) { WriteAt(top + "/.Trash-0", ""); },
       true},
  };
  struct Error {
    const char* name;
    int error;
    FaultTime when;
  };
  // EEXIST looks like a taken slot and EXDEV like a trash out of reach, so these two drive the
  // keep into its other ways. With kAfterEffect the call has done its work and still reports an
  // error: a name it made or moved is really there, and the keep has to deal with it.
  const Error errors[] = {
      {"EIO", EIO, FaultTime::kInsteadOfCall},     {"ENOSPC", ENOSPC, FaultTime::kInsteadOfCall},
      {"EXDEV", EXDEV, FaultTime::kInsteadOfCall}, {"EEXIST", EEXIST, FaultTime::kInsteadOfCall},
      {"EIO", EIO, FaultTime::kAfterEffect},       {"EXDEV", EXDEV, FaultTime::kAfterEffect},
  };
  for (const World& world : worlds) {
    for (const Error& e : errors) {
      Sweep(world, e.name, e.error, e.when);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zentabi

namespace zentabi {
namespace {

// A chosen folder "in" holding "A/a.txt", both held open as a run holds
// them, a folder "elsewhere" beside it, and a keeper over the held folder
// whose trash no link or rename reaches: the backup folder takes the file.
class HeldBackupTest : public ::testing::Test {
 protected:
  HeldBackupTest() {
    MakeDir(m_dir / "in");
    MakeDir(m_dir / "in/A");
    MakeDir(m_dir / "elsewhere");
    WriteAt(m_dir / "in/A/a.txt", "old");
    m_faulty.FailNth(FsCall::kLinkAt, 1, EXDEV);
    m_faulty.FailNth(FsCall::kRenameAt2, 1, EXDEV);
    EXPECT_TRUE(m_services.OpenFolder(m_dir / "in", m_chosen).Ok());
    EXPECT_TRUE(m_services.OpenFolder(m_dir / "in/A", m_index).Ok());
  }

  // errno, 0 when kept.
  int Keep(const std::string& indexPath, KeptFile& kept) {
    m_old = Lstat(indexPath + "/a.txt");
    return m_keeper.Keep(m_index, "A", "a.txt", m_old, kept).Errno();
  }

  TempDir m_dir;
  FaultyFileSystem m_faulty;
  FileServices m_services{m_faulty};
  FolderHandle m_chosen;
  FolderHandle m_index;
  ReplacedFileKeeper m_keeper{m_services, KeepPlaces{m_dir / "Trash", ::geteuid(), kBackupName}, m_dir / "in",
                              &m_chosen};
  struct stat m_old {};
};

// The chosen folder renamed away mid-run and a link to another folder put
// in its place: the backup folder is made in the folder the run holds, and
// nothing is written where the link points.
TEST_F(HeldBackupTest, TheBackupFolderGoesIntoTheHeldFolderWhateverItsPathNamesNow) {
  ASSERT_EQ(::rename((m_dir / "in").c_str(), (m_dir / "in.old").c_str()), 0);
  ASSERT_EQ(::symlink((m_dir / "elsewhere").c_str(), (m_dir / "in").c_str()), 0);

  KeptFile kept;
  ASSERT_EQ(Keep(m_dir / "in.old/A", kept), 0);
  EXPECT_EQ(Lstat(m_dir / ("in.old/" + kBackupName + "/A/a.txt")).st_ino, m_old.st_ino);
  EXPECT_TRUE(m_dir.List("elsewhere").empty());
}

// A link planted ahead of the run under the backup folder's foreseeable
// name: it is left as it is, nothing goes where it points, and the run's
// backup folder takes the next free name.
TEST_F(HeldBackupTest, ABackupNameSomethingElseTookGivesWayToTheNextFreeOne) {
  ASSERT_EQ(::symlink((m_dir / "elsewhere").c_str(), (m_dir / ("in/" + kBackupName)).c_str()), 0);

  KeptFile kept;
  ASSERT_EQ(Keep(m_dir / "in/A", kept), 0);
  const std::string taken = kBackupName + "-2";
  EXPECT_EQ(Lstat(m_dir / ("in/" + taken + "/A/a.txt")).st_ino, m_old.st_ino);
  EXPECT_EQ(m_keeper.BackupFolder(), m_dir / ("in/" + taken));
  EXPECT_EQ(m_keeper.InBackup(kept), taken + "/A/a.txt");
  EXPECT_TRUE(S_ISLNK(Lstat(m_dir / ("in/" + kBackupName)).st_mode));
  EXPECT_TRUE(m_dir.List("elsewhere").empty());
}

}  // namespace
}  // namespace zentabi
