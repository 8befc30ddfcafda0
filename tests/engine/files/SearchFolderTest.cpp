/*
 * Checks folder listing on real temporary folders: the order and attribute words of the entries,
 * links, and what comes back when a system call fails. Each test fills a folder first, lists it
 * through the services and compares the result. Failures are injected through a faulty file system
 * that a second set of services runs on, so they must be set before the listing starts. The order
 * is checked against a list written by hand and against a plain sort of many random names.
 */
#include "files/FileServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FaultyFileSystem.h"
#include "TempDir.h"

namespace zentabi {
namespace {

using testing::TempDir;

class SearchFolderTest : public ::testing::Test {
 protected:
  TempDir m_dir;
  FaultyFileSystem m_faulty;
  FileServices m_services;
  // Keeps using m_faulty, so m_faulty has to be declared above it: members are built in order of
  // declaration. Failures set there leave m_services alone.
  FileServices m_faultyServices{m_faulty};
};

TEST_F(SearchFolderTest, ListsSortedWithAttributeWords) {
  m_dir.MakeFolder("plain");
  m_dir.MakeFolder("ro", 0555);
  m_dir.MakeFolder(".hid");
  m_dir.MakeLink("link", "plain");
  m_dir.MakeLink("dangling", "nowhere");
  for (const char* name : {"b.txt", "A.txt", "a.txt", "_x", "Zed", ".dot", "\x82\xa0.txt", "\xc3\xa9"}) {
    m_dir.WriteFile(name, "x");
  }
  m_dir.WriteFile("readonly.txt", "x", 0444);
  const std::string longName(255, 'x');
  m_dir.WriteFile(longName, "x");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(m_services.SearchFolder(m_dir.FolderText(), entries).Ok());

  // Letters compare as capitals, so "_x" (0x5F) comes after "Zed" (0x5A) and the long name of x's
  // before it. "A.txt" and "a.txt" fold alike, and the raw bytes put the capital first. "link"
  // carries 0x400 without 0x10 although its target is a folder, and "ro" is 0x10 and 0x01
  // together.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      // A leading "." is no attribute: only the file system's own hidden bit is.
      {".dot", 0},         {".hid", 0x10},  {"A.txt", 0},    {"a.txt", 0},           {"b.txt", 0},
      {"dangling", 0x400}, {"link", 0x400}, {"plain", 0x10}, {"readonly.txt", 0x01}, {"ro", 0x11},
      {longName, 0},       {"Zed", 0},      {"_x", 0},       {"\x82\xa0.txt", 0},    {"\xc3\xa9", 0},
  };
  std::vector<std::pair<std::string, uint32_t>> got;
  for (const FolderEntry& entry : entries) got.emplace_back(entry.name, entry.attributes);
  EXPECT_EQ(got, expected);
}

// Random names of 1 to longest bytes from alphabet, listed in the folder.
std::set<std::string> RandomNames(const std::string& alphabet, int longest, size_t count) {
  // The fixed seed gives the same names on every run, so a failure can be repeated.
  std::mt19937 generator(7);
  std::set<std::string> names;
  // The set drops duplicates, so this runs until count different names exist. It would never end
  // if the alphabet and length allowed fewer; "aAb" up to 12 long allows about 797,000.
  while (names.size() < count) {
    std::string name;
    const int length = 1 + static_cast<int>(generator() % static_cast<unsigned>(longest));
    for (int i = 0; i < length; ++i) name += alphabet[generator() % alphabet.size()];
    // Both names already stand for folders, so no file could be written under them, and an
    // alphabet with a dot can produce them.
    if (name != "." && name != "..") names.insert(name);
  }
  return names;
}

// The folded order, ties broken by the raw bytes.
std::vector<std::string> FoldedThenRaw(const std::set<std::string>& names) {
  auto folded = [](std::string name) {
    for (char& c : name) {
      // Folding goes up, not down: "_" then sorts after every letter, where lower case would put
      // it before them. Bytes from 0x80 on fail this test whether char is signed or not, and stay
      // as they are.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
  };
  std::vector<std::string> expected(names.begin(), names.end());
  std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
    // "aB" and "Ab" both fold to "AB", so the second half of the pair decides and "Ab" comes
    // first. Strings compare as unsigned bytes, which puts 0x80 and 0xFF after ASCII.
    return std::make_pair(folded(a), a) < std::make_pair(folded(b), b);
  });
  return expected;
}

TEST_F(SearchFolderTest, OrderMatchesFoldedThenRawOrderForManyNames) {
  // Bytes chosen to sit on every side of the folded range: '@' '[' '_' '`'
  // '{' lie between or around the letters, 0x80 and 0xFF above ASCII. The
  // long names of few letters share their first eight bytes, past which the
  // sort's keys cannot tell them apart.
  const struct {
    std::string alphabet;
    int longest;
  } sets[] = {{"aAzZbB@[_`{.9\x80\xff", 6}, {"aAb", 12}};
  for (const auto& set : sets) {
    // A new folder for each set, or the second listing would also hold the first set's names.
    TempDir dir;
    const std::set<std::string> names = RandomNames(set.alphabet, set.longest, 1500);
    for (const std::string& name : names) dir.WriteFile(name, "");

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(m_services.SearchFolder(dir.FolderText(), entries).Ok());
    std::vector<std::string> got;
    for (const FolderEntry& entry : entries) got.push_back(entry.name);
    EXPECT_EQ(got, FoldedThenRaw(names)) << set.longest;
  }
}

TEST_F(SearchFolderTest, PassesOverVanishedEntriesAndFallsBackOnListingType) {
  m_dir.WriteFile("gone", "x");
  m_dir.WriteFile("unreadable", "x", 0444);
  m_dir.MakeFolder("unreadable-dir");
  m_dir.WriteFile("kept", "x");
  // The file is really there; the failure stands in for one deleted between being listed and being
  // looked at.
  m_faulty.FailWhere(
      FsCall::kFstatAt, [](const std::string& path) { return path == "gone"; }, ENOENT);
  m_faulty.FailWhere(
      FsCall::kFstatAt, [](const std::string& path) { return path.rfind("unreadable", 0) == 0; }, EACCES);

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(m_faultyServices.SearchFolder(m_dir.FolderText(), entries).Ok());
  std::vector<std::pair<std::string, uint32_t>> got;
  for (const FolderEntry& entry : entries) got.emplace_back(entry.name, entry.attributes);
  // "unreadable" has mode 0444 and would show 0x01 had its details been read. It shows 0, while
  // the folder still gets 0x10, which the listing's entry type alone can tell.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"kept", 0}, {"unreadable", 0}, {"unreadable-dir", 0x10}};
  EXPECT_EQ(got, expected);
}

TEST_F(SearchFolderTest, FollowsALinkTheUserNamed) {
  m_dir.MakeFolder("real");
  m_dir.WriteFile("real/inside", "x");
  m_dir.MakeLink("named", "real");
  std::vector<FolderEntry> entries;
  // The link is the folder asked for here, not an entry found in a listing, so its target's
  // contents are listed.
  ASSERT_TRUE(m_services.SearchFolder(m_dir / "named/", entries).Ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "inside");
}

TEST_F(SearchFolderTest, FailsWhereTheFolderCannotBeOpenedOrRead) {
  m_dir.WriteFile("file", "x");
  m_dir.MakeFolder("folder");
  m_dir.WriteFile("folder/a", "x");
  struct Case {
    const char* what;
    std::string folder;
    bool failReadDir;
    int error;
  };
  const Case cases[] = {
      {"missing", m_dir / "missing/", false, ENOENT},
      {"a file", m_dir / "file/", false, ENOTDIR},
      {"empty text", "", false, ENOENT},
      {"listing fails", m_dir / "folder/", true, EIO},
  };
  for (const Case& c : cases) {
    m_faulty.Reset();
    if (c.failReadDir) m_faulty.FailNth(FsCall::kReadDir, 1, EIO);
    // An entry left from before shows that a failed search empties the list too.
    std::vector<FolderEntry> entries{FolderEntry{"stale", {}, 0}};
    EXPECT_EQ(m_faultyServices.SearchFolder(c.folder, entries).Errno(), c.error) << c.what;
    EXPECT_TRUE(entries.empty()) << c.what;
    // A folder that opened must be closed exactly once even if reading it fails; one that never
    // opened leaves nothing to close.
    EXPECT_EQ(m_faulty.Calls(FsCall::kClose), c.failReadDir ? 1 : 0) << c.what;
  }
}

}  // namespace
}  // namespace zentabi
