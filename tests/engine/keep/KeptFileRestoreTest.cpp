// Undo removes a kept file's second name and .trashinfo only where a run
// could have put them: a journal never leads it to remove a name elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "keep/KeptFileRestore.h"

namespace zentabi {
namespace {

TEST(KeptFileCleanupTest, OnlyPlacesARunCouldHaveMadeAreTouched) {
  const std::string chosen = "/home/u/in";
  struct Case {
    const char* what;
    const char* folder;
    const char* name;
    const char* infoPath;
    bool allowed;
  };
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

}  // namespace
}  // namespace zentabi
