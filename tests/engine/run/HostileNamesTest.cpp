// Names that Linux allows and Windows never did: control characters, bytes
// that are no text, names the size of the limit, dots, dashes and spaces,
// names equal to their own index folder, decomposed and composed Japanese,
// names apart only in case, and code page 932 characters whose second byte
// is 0x5C. Each is scanned and run in both move methods and both code pages:
// every file ends whole in its index folder or where it was, nothing appears
// outside the chosen folder, and the log keeps one escaped line per outcome.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "FolderTree.h"
#include "MemoryViews.h"
#include "TempDir.h"
#include "log/RunLog.h"
#include "plan/FolderScan.h"
#include "run/SortRun.h"

namespace zentabi {
namespace {

using testing::FileEntry;
using testing::FolderEntryOf;
using testing::FolderTree;
using testing::MemoryPlanList;
using testing::MemoryProgressView;
using testing::ReadFolderTree;
using testing::TempDir;

enum class Fate {
  kSorted,   // every row "OK", each file in its index folder
  kRefused,  // every row fails and every file stays where it was
};

struct HostileCase {
  const char* label;
  std::vector<std::string> names;  // laid down together in one chosen folder
  Fate utf8;
  Fate cp932;
};

std::string Repeat(const std::string& part, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

const HostileCase kCases[] = {
    {"NewlineInside", {"two\nlines.txt"}, Fate::kSorted, Fate::kSorted},
    {"NewlineFirst", {"\nfirst"}, Fate::kSorted, Fate::kSorted},
    {"ForgedLogLine",
     {"x\r\n\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x81\x40"
      "evil\tok"},
     Fate::kSorted,
     Fate::kSorted},
    {"TabFirst", {"\tab"}, Fate::kSorted, Fate::kSorted},
    {"CarriageReturnAlone", {"\r"}, Fate::kRefused, Fate::kRefused},
    {"EscapeSequence", {"\x1b[31mred"}, Fate::kSorted, Fate::kSorted},
    {"DeleteByte",
     {"\x7f"
      "del"},
     Fate::kSorted,
     Fate::kSorted},
    {"InvalidUtf8",
     {"\xff\xfe"
      "bad",
      "\xc3(x",
      "\x80"
      "cont"},
     Fate::kSorted,
     Fate::kSorted},
    {"LongestAscii", {std::string(255, 'x')}, Fate::kSorted, Fate::kSorted},
    {"LongestUtf8", {Repeat("\xe3\x81\x82", 85)}, Fate::kSorted, Fate::kSorted},
    {"LongestCodePage932", {Repeat("\x82\xa0", 127) + "x"}, Fate::kSorted, Fate::kSorted},
    {"DashFirst", {"-rf", "--help"}, Fate::kSorted, Fate::kSorted},
    {"DashesAlone", {"--"}, Fate::kRefused, Fate::kRefused},
    {"DotFirst", {".hidden", ". x"}, Fate::kSorted, Fate::kSorted},
    {"TwoDotsFirst", {"..x"}, Fate::kRefused, Fate::kRefused},
    {"ThreeDots", {"..."}, Fate::kRefused, Fate::kRefused},
    {"SpacesFirst", {"  two spaces", " x"}, Fate::kSorted, Fate::kSorted},
    {"SpaceAlone", {" "}, Fate::kRefused, Fate::kRefused},
    {"TrailingDotAndSpace", {"name.", "name "}, Fate::kSorted, Fate::kSorted},
    {"EqualToItsIndexFolder", {"A"}, Fate::kRefused, Fate::kRefused},
    {"TwoBytesEqualToItsIndexFolder", {"(1"}, Fate::kRefused, Fate::kRefused},
    {"DiffersOnlyInCase", {"Readme.txt", "readme.txt", "README.TXT"}, Fate::kSorted, Fate::kSorted},
    // "a" goes to A, where a file named A already stands.
    {"CaseTwinOfItsIndexFolder", {"A", "a"}, Fate::kRefused, Fate::kRefused},
    {"DecomposedBesideComposedJapanese",
     {"\xe3\x83\x8f\xe3\x82\x9a\xe3\x82\xb9.txt", "\xe3\x83\x91\xe3\x82\xb9.txt"},
     Fate::kSorted,
     Fate::kSorted},
    {"TrailByte5CInCodePage932",
     {"\x83\x5C\x83\x74\x83\x67.txt", "\x95\x5C.txt"},
     Fate::kSorted,
     Fate::kSorted},
    {"SingleByteThenLeadByteWith5C", {"(\x83\x5C.txt"}, Fate::kSorted, Fate::kSorted},
    {"LoneLeadByte", {"\x83"}, Fate::kRefused, Fate::kRefused},
    {"Backslashes", {"a\\b", "\\\\server"}, Fate::kSorted, Fate::kSorted},
    {"ShellCharacters", {"*.*", "$HOME", "~user", "?q"}, Fate::kSorted, Fate::kSorted},
    {"CombiningMarkFirst",
     {"\xcc\x81"
      "abc"},
     Fate::kSorted,
     Fate::kSorted},
    {"ByteOrderMarkAndEmoji",
     {"\xef\xbb\xbf"
      "bom",
      "\xf0\x9f\x98\x80"
      "smile"},
     Fate::kSorted,
     Fate::kSorted},
    // Each capital is a byte longer than its small letter: the index folder
    // would be longer than any name may be, so its creation fails.
    {"IndexFolderLongerThanTheLimit",
     {"\xc9\x90" + Repeat("\xcc\x81", 62) + "\xc9\x90" + Repeat("\xcc\x81", 63)},
     Fate::kRefused,
     Fate::kSorted},
    {"RightToLeftOverride",
     {"\xe2\x80\xae"
      "txt.exe"},
     Fate::kSorted,
     Fate::kSorted},
};

std::string Describe(const ::testing::TestParamInfo<HostileCase>& info) {
  return info.param.label;
}

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.label;
}

class HostileNamesTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  void RunIn(const CodePage& codePage, const Options& options, Fate fate) {
    const HostileCase& c = GetParam();
    const std::string what =
        std::string(codePage.Name()) + (options.moveMethod == kCopyThenDelete ? " copy" : " move");
    TempDir outer;
    TempDir logDir;
    outer.MakeFolder("in");
    for (size_t i = 0; i < c.names.size(); ++i)
      outer.WriteFile("in/" + c.names[i], "file " + std::to_string(i));
    const std::string folderText = outer / "in/";
    FileServices services;
    MemoryPlanList list;
    MemoryProgressView view;

    ASSERT_EQ(ScanFolder(folderText, list, services, codePage), static_cast<int32_t>(c.names.size())) << what;
    SortRunInput input{folderText, list.Count(), options, LogPathFor(logDir.Path()), nullptr};
    const SortRunOutcome outcome = RunSort(input, list, view, services, codePage);

    FolderTree left = ReadFolderTree(outer.Path());
    ASSERT_EQ(left["in"], FolderEntryOf()) << what;
    left.erase("in");
    RunLog format(services, "", codePage);
    std::string expectedLog = folderText + "\r\n";
    std::vector<std::string> indexFolders;
    for (const auto& row : list.rows) {
      const std::string& name = row[0];
      const std::string& indexFolder = row[1];
      const std::string& result = row[2];
      size_t which = 0;
      while (which < c.names.size() && c.names[which] != name) ++which;
      ASSERT_LT(which, c.names.size()) << what << ": a row no file accounts for";
      const std::string rowWhat = what + ": row " + std::to_string(which) + " -> " + result;
      const std::string source = "in/" + name;
      const std::string destination = "in/" + indexFolder + "/" + name;
      const auto bytes = FileEntry("file " + std::to_string(which));

      if (fate == Fate::kSorted) {
        EXPECT_EQ(result, "OK") << rowWhat;
        EXPECT_EQ(left[destination], bytes) << rowWhat;
        EXPECT_EQ(left.count(source), 0u) << rowWhat;
        EXPECT_EQ(left["in/" + indexFolder], FolderEntryOf()) << rowWhat;
        expectedLog += format.FormatLine(name, indexFolder, LOG_MOVED);
        indexFolders.push_back("in/" + indexFolder);
      } else {
        EXPECT_TRUE(!result.empty() && result != "OK") << rowWhat;
        EXPECT_EQ(left[source], bytes) << rowWhat;
        EXPECT_EQ(left.count(destination), 0u) << rowWhat;
        expectedLog += format.FormatLine(
            name, indexFolder, options.moveMethod == kCopyThenDelete ? LOG_COPY_FAILED : LOG_MOVE_FAILED);
        // A refused row may still have made its index folder, empty.
        if (const auto index = left.find("in/" + indexFolder);
            index != left.end() && index->second == FolderEntryOf()) {
          indexFolders.push_back(index->first);
        }
      }
      left.erase(source);
      left.erase(destination);
    }
    for (const std::string& folder : indexFolders) left.erase(folder);
    for (const auto& [path, entry] : left) ADD_FAILURE() << what << ": left behind or made: " << path;
    EXPECT_EQ(outcome.failures, fate == Fate::kSorted ? 0 : list.Count()) << what;

    const std::string log = logDir.ReadFile("Zentabi.log");
    EXPECT_EQ(log, expectedLog) << what;
    ExpectOneLinePerOutcome(log, list.Count(), what);
  }

  // Split at CR LF alone, the log has the header and one line per row, and
  // no line holds a control byte but the two TABs that part an outcome line.
  static void ExpectOneLinePerOutcome(const std::string& log, int32_t rows, const std::string& what) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(log.substr(start, end - start));
    }
    EXPECT_EQ(start, log.size()) << what << ": the log ends inside a line";
    ASSERT_EQ(lines.size(), static_cast<size_t>(rows) + 1) << what;
    for (size_t i = 0; i < lines.size(); ++i) {
      int tabs = 0;
      for (char byte : lines[i]) {
        const auto b = static_cast<unsigned char>(byte);
        if (b == '\t') {
          ++tabs;
        } else {
          EXPECT_TRUE(b >= 0x20 && b != 0x7F) << what << ": line " << i << " holds byte " << int{b};
        }
      }
      EXPECT_EQ(tabs, i == 0 ? 0 : 2) << what << ": line " << i;
    }
  }
};

TEST_P(HostileNamesTest, SortedOrRefusedWithoutLossInBothMethodsAndCodePages) {
  const auto utf8 = MakeCodePageUtf8();
  const auto cp932 = MakeCodePage932();
  for (const Options& options :
       {Options{kMoveDirectly, true, false}, Options{kCopyThenDelete, true, false}}) {
    RunIn(*utf8, options, GetParam().utf8);
    RunIn(*cp932, options, GetParam().cp932);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNamesTest, ::testing::ValuesIn(kCases), Describe);

// The chosen folder's own name may be as hostile as any file's: the header
// stays one line and the files stay inside it.
TEST(HostileFolderTest, AHostileChosenFolderKeepsItsFilesAndItsHeaderOneLine) {
  const auto utf8 = MakeCodePageUtf8();
  TempDir outer;
  TempDir logDir;
  const std::string chosen = "-in\n\t\x83\x5C..";
  outer.MakeFolder(chosen);
  outer.WriteFile(chosen + "/a.txt", "a");
  const std::string folderText = outer / (chosen + "/");
  FileServices services;
  MemoryPlanList list;
  MemoryProgressView view;
  ASSERT_EQ(ScanFolder(folderText, list, services, *utf8), 1);
  SortRunInput input{folderText, list.Count(), Options{kMoveDirectly, true, false}, LogPathFor(logDir.Path()),
                     nullptr};

  EXPECT_EQ(RunSort(input, list, view, services, *utf8).failures, 0);

  EXPECT_EQ(ReadFolderTree(outer.Path()), (FolderTree{{chosen, FolderEntryOf()},
                                                      {chosen + "/A", FolderEntryOf()},
                                                      {chosen + "/A/a.txt", FileEntry("a")}}));
  const std::string log = logDir.ReadFile("Zentabi.log");
  EXPECT_EQ(log.substr(0, log.find("\r\n")), EscapeControlBytes(folderText));
  EXPECT_EQ(log.find('\n'), log.find("\r\n") + 1);
}

}  // namespace
}  // namespace zentabi
