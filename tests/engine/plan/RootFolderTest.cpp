/*
 * Checks IsRootFolder with paths on the real file system: spellings and a link that open as the
 * root must give true, a folder, a file and a missing name false.
 */
#include "plan/RootFolder.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace zentabi {
namespace {

using testing::TempDir;

// The root is found as opened, never as spelt.
TEST(RootFolderTest, TheRootHoweverSpeltAndNothingElse) {
  TempDir dir;
  dir.WriteFile("file", "");
  dir.MakeLink("root", "/");
  struct Case {
    const char* name;
    std::string folder;
    bool root;
  };
  const Case cases[] = {
      {"/", "/", true},
      {"two slashes", "//", true},
      {"a climb back to it", "/tmp/../", true},
      {"a link to it", dir / "root", true},
      {"a folder", dir.Path(), false},
      {"a folder with its slash", dir.FolderText(), false},
      {"a file", dir / "file", false},
      {"nothing", dir / "missing", false},
  };
  // The case name tells which row failed, as two booleans alone would not.
  for (const Case& c : cases) EXPECT_EQ(IsRootFolder(FileServices(), c.folder), c.root) << c.name;
}

}  // namespace
}  // namespace zentabi
