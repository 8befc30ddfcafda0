// A name typed for a row's index folder: one folder's name, never a path, a
// parent, or a folder of the program's own, whether it is there yet or not.
#include "plan/ChosenIndexFolder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace zentabi {
namespace {

using testing::TempDir;

TEST(ChosenIndexFolderTest, EachNameIsTakenOrRefusedForItsCause) {
  TempDir dir;
  FileServices services;
  dir.MakeFolder(".local");
  dir.MakeFolder("写真");
  dir.MakeLink("リンク", ".local");
  const std::string uid = std::to_string(::geteuid());
  const OwnFolders own(services, {dir / ".local/state/zentabi/runs"}, ::geteuid());

  struct Case {
    std::string name;
    IndexFolderNameFault fault;
  };
  const Case cases[] = {
      {"A", IndexFolderNameFault::kNone},
      {"写真", IndexFolderNameFault::kNone},              // there already: the row goes into it
      {"\x8e\xca\x90\x5e", IndexFolderNameFault::kNone},  // code page 932 bytes, a "\" byte among them
      {"リンク", IndexFolderNameFault::kNone},            // a link is the run's to refuse, with its reason
      {"", IndexFolderNameFault::kEmpty},
      {"a/b", IndexFolderNameFault::kHasSlash},
      {"/", IndexFolderNameFault::kHasSlash},
      {std::string("a\0b", 3), IndexFolderNameFault::kHasSlash},
      {".", IndexFolderNameFault::kDotName},
      {"..", IndexFolderNameFault::kDotName},
      {"...", IndexFolderNameFault::kNone},
      {".local", IndexFolderNameFault::kOwnFolder},  // holds the runs folder
      {".Trash", IndexFolderNameFault::kOwnFolder},
      {".Trash-" + uid, IndexFolderNameFault::kOwnFolder},
      {".zentabi-replaced-20270104-101010", IndexFolderNameFault::kOwnFolder},
      {std::string(255, 'x'), IndexFolderNameFault::kNone},
      {std::string(256, 'x'), IndexFolderNameFault::kTooLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckChosenIndexFolder(dir.FolderText(), c.name, own), c.fault) << c.name;
    EXPECT_EQ(IndexFolderNameFaultWords(c.fault).empty(), c.fault == IndexFolderNameFault::kNone) << c.name;
  }
}

}  // namespace
}  // namespace zentabi
