// Undo removes a kept file's second name and .trashinfo only where a run
// could have put them: a journal never leads it to remove a name elsewhere.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "RecordingFileSystem.h"
#include "TempDir.h"
#include "keep/KeptFileRestore.h"

namespace zentabi {
namespace {

// None of these paths is created, so the verdict has to come from their text alone.
TEST(KeptFileCleanupTest, OnlyPlacesARunCouldHaveMadeAreTouched) {
  // Backup folders count only inside this folder; the trash cases are judged without regard to it.
  const std::string chosen = "/home/u/in";
  struct Case {
    const char* what;
    const char* folder;
    const char* name;
    // Empty for a backup folder. Otherwise it must name the info file that belongs to the kept
    // file: for files/a.txt, info/a.txt.trashinfo in the same trash.
    const char* infoPath;
    bool allowed;
  };
  // Some refusals are near misses. /home/u/in2 begins with the text /home/u/in, so comparing bare
  // prefixes would let it through. The path climbing out of a trash resolves to /t/x/Trash/files,
  // which looks like a trash, and is refused all the same for its dots.
  const Case cases[] = {
      {"home trash", "/home/u/.local/share/Trash/files", "a.txt",
       "/home/u/.local/share/Trash/info/a.txt.trashinfo", true},
      {"file system's shared trash", "/mnt/.Trash/1000/files", "a.txt",
       "/mnt/.Trash/1000/info/a.txt.trashinfo", true},
      {"file system's own trash", "/mnt/.Trash-1000/files", "a 2.txt",
       "/mnt/.Trash-1000/info/a 2.txt.trashinfo", true},
      {"backup folder", "/home/u/in/.zentabi-replaced-1/A", "a.txt", "", true},
      {"info of another file", "/t/Trash/files", "a.txt", "/t/Trash/info/b.txt.trashinfo", false},
      {"info elsewhere", "/t/Trash/files", "a.txt", "/etc/a.txt.trashinfo", false},
      {"not a files folder", "/t/Trash/stuff", "a.txt", "/t/Trash/info/a.txt.trashinfo", false},
      {"not a trash", "/home/u/docs/files", "a.txt", "/home/u/docs/info/a.txt.trashinfo", false},
      {"backup outside the folder", "/home/u/other/.zentabi-replaced-1", "a.txt", "", false},
      {"backup beside the folder", "/home/u/in2/.zentabi-replaced-1", "a.txt", "", false},
      {"the folder itself", "/home/u/in", "a.txt", "", false},
      {"climbing out", "/home/u/in/../../etc", "passwd", "", false},
      {"climbing out of a trash", "/t/Trash/files/../../x/Trash/files", "a",
       "/t/Trash/files/../../x/Trash/info/a.trashinfo", false},
      {"relative", "Trash/files", "a.txt", "Trash/info/a.txt.trashinfo", false},
      {"name with a slash", "/home/u/in/.zentabi-replaced-1", "../a.txt", "", false},
      {"dot name", "/home/u/in/.zentabi-replaced-1", "..", "", false},
  };
  for (const Case& c : cases) {
    KeptFile kept;
    kept.folder = c.folder;
    kept.name = c.name;
    kept.infoPath = c.infoPath;
    EXPECT_EQ(IsKeptPlace(kept, chosen), c.allowed) << c.what;
  }
}

// A trash and a folder that only looks like one, each keeping a.txt.
class KeptRestoreTest : public ::testing::Test {
 protected:
  // Builds the same layout under whatever name it is given, so that a test with "docs" differs
  // from one with "Trash" in the name alone.
  KeptFile Keep(const std::string& trash) {
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"}) dir.MakeFolder(folder);
    dir.WriteFile(trash + "/files/a.txt", "old a");
    dir.WriteFile(trash + "/info/a.txt.trashinfo", "[Trash Info]\n");
    KeptFile kept;
    // Made absolute through dir, because a relative place is refused.
    kept.folder = dir / (trash + "/files");
    kept.name = "a.txt";
    kept.infoPath = dir / (trash + "/info/a.txt.trashinfo");
    struct stat st {};
    EXPECT_EQ(::lstat((kept.folder + "/a.txt").c_str(), &st), 0);
    // Taken from the file just written, so the identity matches what is on disk and can't be the
    // reason for a refusal.
    kept.identity = IdentityOf(st);
    return kept;
  }

  testing::TempDir dir;
};

// Every step that touches a kept file asks the same question of its place.
TEST_F(KeptRestoreTest, AFilesFolderThatIsNoTrashIsRefused) {
  dir.MakeFolder("in");
  dir.MakeFolder("in/A");
  const KeptFile kept = Keep("docs");
  const FileServices services;
  FolderHandle index;
  ASSERT_TRUE(services.OpenFolder(dir / "in/A", index).Ok());
  // Both calls run on the same files: the first must leave everything untouched, or the second
  // wouldn't be refused on the same ground.
  EXPECT_EQ(RestoreKept(services, kept, dir / "in", index, "a.txt").Errno(), EPERM);
  EXPECT_EQ(PutBackKept(services, kept, dir / "in", index, "a.txt").Errno(), EPERM);
  EXPECT_EQ(dir.ReadFile("docs/files/a.txt"), "old a");
  EXPECT_TRUE(dir.Exists("docs/info/a.txt.trashinfo"));
  EXPECT_FALSE(dir.Exists("in/A/a.txt"));
}

// The .trashinfo goes once: a file manager that gives its name to another
// file the moment it is free keeps that one.
TEST_F(KeptRestoreTest, TheTrashInfoIsRemovedOnceAndAReusedNameStays) {
  dir.MakeFolder("in");
  dir.MakeFolder("in/A");
  const KeptFile kept = Keep("Trash");
  testing::RecordingFileSystem recording(dir.Path());
  bool removed = false;
  bool reused = false;
  recording.onCall = [&](const std::string& line) {
    // Stands above the line that sets removed, so the new file appears at the next recorded call
    // and not during the unlink's own callback. A second removal of the name would then hit the
    // other file.
    if (removed && !reused) {
      dir.WriteFile("Trash/info/a.txt.trashinfo", "another file's");
      reused = true;
    }
    if (line == "unlinkat Trash/info/a.txt.trashinfo") removed = true;
  };
  const FileServices services(recording);
  FolderHandle index;
  ASSERT_TRUE(services.OpenFolder(dir / "in/A", index).Ok());
  EXPECT_TRUE(PutBackKept(services, kept, dir / "in", index, "a.txt").Ok());
  // The callback refers to removed and reused, which are destroyed before recording is.
  recording.onCall = nullptr;
  EXPECT_EQ(dir.ReadFile("in/A/a.txt"), "old a");
  // Shows that a call did follow the unlink and the name really was taken again.
  EXPECT_TRUE(reused);
  EXPECT_EQ(dir.ReadFile("Trash/info/a.txt.trashinfo"), "another file's");
}

}  // namespace
}  // namespace zentabi
