// Which folders are hidden: only those a file system keeps hidden itself
// (FAT/exFAT's attribute byte, NTFS's through ntfs-3g), never for a leading
// "." in the name; and files named with a leading "." are rows counted
// apart at Start.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "FaultyFileSystem.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "plan/FolderScan.h"
#include "plan/MoveMethod.h"
#include "plan/PlanMarkWords.h"

namespace zentabi {
namespace {

using ::testing::ElementsAre;
using testing::MemoryPlanList;
using testing::TempDir;

// A file system that keeps attribute bytes as FAT or NTFS does, for the
// folders under root: each gets 0x10 (a folder), "Hidden" 0x12, "System"
// 0x14. Anywhere else it keeps none. Which form it answers in is chosen.
class AttributeKeeping : public FaultyFileSystem {
 public:
  enum class Form { kFat, kNtfs };
  AttributeKeeping(std::string root, Form form) : m_root(std::move(root)), m_form(form) {}

  int FatAttributes(int fd, uint32_t& attributes) override {
    FaultyFileSystem::FatAttributes(fd, attributes);  // counted, and ENOTTY here
    if (m_form != Form::kFat) return -ENOTTY;
    return Attributes(fd, attributes) ? 0 : -ENOTTY;
  }

  int Fgetxattr(int fd, const std::string& name, std::string& value) override {
    const int real = FaultyFileSystem::Fgetxattr(fd, name, value);
    if (m_form != Form::kNtfs || name != "system.ntfs_attrib") return real;
    uint32_t attributes = 0;
    if (!Attributes(fd, attributes)) return -ENODATA;
    value.clear();
    for (int at = 0; at < 4; ++at) value += static_cast<char>((attributes >> (8 * at)) & 0xFF);
    return 4;
  }

 private:
  bool Attributes(int fd, uint32_t& attributes) {
    std::string path;
    if (ReadLinkAt(AT_FDCWD, "/proc/self/fd/" + std::to_string(fd), path) < 0) return false;
    if (path != m_root && !path.starts_with(m_root + "/")) return false;
    const std::string name = path.substr(path.rfind('/') + 1);
    attributes = 0x10 | (name == "Hidden" ? 0x02 : 0) | (name == "System" ? 0x04 : 0);
    return true;
  }

  std::string m_root;
  Form m_form;
};

class HiddenFoldersTest : public ::testing::Test {
 protected:
  int32_t Scan(const FileServices& services) { return ScanFolder(dir.FolderText(), list, services, *utf8); }

  PlanFlags FlagsOf(int32_t row) const {
    const auto found = list.flags.find(row);
    return found == list.flags.end() ? 0 : found->second;
  }

  TempDir dir;
  MemoryPlanList list;
  std::unique_ptr<CodePage> utf8 = MakeCodePageUtf8();
};

// A git checkout, as ext4 or tmpfs keep it: ".git" and ".github" are plain
// folders and stay; ".gitignore" is a row, marked, and told at Start in a
// line of its own with No as the default.
TEST_F(HiddenFoldersTest, ADotFolderIsAPlainFolderAndADotFileARowToldApart) {
  dir.MakeFolder(".git");
  dir.WriteFile(".git/HEAD", "ref: refs/heads/main\n");
  dir.MakeFolder(".github");
  dir.WriteFile(".gitignore", "build/\n");
  dir.WriteFile("README.md", "# x\n");
  FileServices services;
  ASSERT_EQ(Scan(services), 2);
  EXPECT_THAT(list.Column(0), ElementsAre(".gitignore", "README.md"));
  EXPECT_EQ(FlagsOf(0), kPlanDotName);
  EXPECT_EQ(FlagsOf(1), 0);

  for (MoveMethod method : {kMoveDirectly, kCopyThenDelete}) {
    const PlanMark mark{FlagsOf(0), false};
    EXPECT_EQ(OutcomeOf(mark, method), PlanOutcome::kNone);
    EXPECT_FALSE(PlanMarkSentence(mark, method).empty());
    PlanOutcomeCounts counts;
    counts.Add(mark, method);
    EXPECT_EQ(PlanCountWords(counts), "");
    EXPECT_EQ(HiddenFilesLine(counts), "隠しファイル 1 件も移動されます。");
    EXPECT_TRUE(AsksNo(counts));
  }
  // A hidden file that will not go is counted as failing, not as moved.
  PlanOutcomeCounts counts;
  counts.Add(PlanMark{kPlanDotName | kPlanIndexRefused, false}, kMoveDirectly);
  EXPECT_EQ(counts.hidden, 0);
  EXPECT_EQ(counts.fails, 1);
  EXPECT_EQ(HiddenFilesLine(counts), "");
}

// Where the file system keeps the bit, the folder it hides is a row like a
// file (and a dot-folder without it is still left out); the system bit alone
// hides nothing. FAT answers through its ioctl, NTFS through the attribute.
TEST_F(HiddenFoldersTest, AFolderTheFileSystemKeepsHiddenIsARow) {
  for (const AttributeKeeping::Form form : {AttributeKeeping::Form::kFat, AttributeKeeping::Form::kNtfs}) {
    SCOPED_TRACE(static_cast<int>(form));
    TempDir folder;
    folder.MakeFolder("Hidden");
    folder.MakeFolder("System");
    folder.MakeFolder("Plain");
    folder.MakeFolder(".dotted");
    folder.WriteFile("file.txt", "x");
    AttributeKeeping keeping(folder.Path(), form);
    FileServices services(keeping);
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(services.SearchFolder(folder.FolderText(), entries).Ok());
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const FolderEntry& entry : entries) got.emplace_back(entry.name, entry.attributes);
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, uint32_t>>{
                  {".dotted", 0x10}, {"file.txt", 0}, {"Hidden", 0x12}, {"Plain", 0x10}, {"System", 0x10}}));
    ASSERT_EQ(ScanFolder(folder.FolderText(), list, services, *utf8), 2);
    EXPECT_THAT(list.Column(0), ElementsAre("file.txt", "Hidden"));
    EXPECT_EQ(FlagsOf(1), kPlanEntryIsFolder);
  }
}

// Elsewhere the scan asks the file system once, of the folder itself, and
// never of each subfolder.
TEST_F(HiddenFoldersTest, AFileSystemWithoutTheBitIsAskedOnce) {
  for (int at = 0; at < 5; ++at) dir.MakeFolder("folder" + std::to_string(at));
  FaultyFileSystem faulty;
  FileServices services(faulty);
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(services.SearchFolder(dir.FolderText(), entries).Ok());
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_EQ(faulty.Calls(FsCall::kFatAttributes), 1);
  EXPECT_EQ(faulty.Calls(FsCall::kFgetxattr), 1);
}

}  // namespace
}  // namespace zentabi
