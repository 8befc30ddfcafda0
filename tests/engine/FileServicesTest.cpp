/*
 * Exercises folder search, folder handles, moves, guarded deletes and log writing on real
 * temporary folders. The fixture offers two sets of services, one on the real file system and one
 * on a FaultyFileSystem, so a test can compare normal results with those of a failing call. The
 * operations work on names relative to open folder handles, so a test opens its folders first and
 * passes the handles on. Results are checked twice where that matters: by the errno in the
 * returned status, and by what the disk holds afterwards.
 */
#include "FileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "NameOrder.h"
#include "TempDir.h"

namespace zentabi {
namespace {

using testing::TempDir;

// Puts the working directory back when a test that moved it ends.
class WorkingDirectoryGuard {
 public:
  // Holds the directory by descriptor rather than by path, so the way back works however long the
  // path is. A guard made in a test body is gone before the fixture's temporary folder is, so the
  // process is no longer inside when it is cleaned up.
  WorkingDirectoryGuard() : m_fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~WorkingDirectoryGuard() {
    if (m_fd >= 0 && ::fchdir(m_fd) == 0) ::close(m_fd);
  }

 private:
  // Negative when the directory could not be opened; the destructor then does nothing.
  int m_fd;
};

// Looks at a link itself, not at its target. If the look fails, the test is marked failed and the
// caller gets a structure of zeros.
struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

class FileServicesTest : public ::testing::Test {
 protected:
  // Takes a path relative to the temporary folder; an empty one opens that folder itself. A failed
  // open marks the test as failed but still returns a closed handle.
  FolderHandle Open(const std::string& relative) const {
    FolderHandle handle;
    EXPECT_TRUE(m_services.OpenFolder(m_dir / relative, handle).Ok()) << relative;
    return handle;
  }

  TempDir m_dir;
  FaultyFileSystem m_faulty;
  FileServices m_services;
  // Built from m_faulty and therefore declared after it: members are initialised in the order of
  // their declaration. Failures armed on m_faulty and its counts apply to these services only.
  FileServices m_faultyServices{m_faulty};
};

// --- Directory search ---

TEST_F(FileServicesTest, SearchListsSortedWithAttributeWords) {
  m_dir.MakeFolder("plain");
  m_dir.MakeFolder("ro", 0555);
  m_dir.MakeFolder(".hid");
  m_dir.MakeLink("link", "plain");
  m_dir.MakeLink("dangling", "nowhere");
  // Names are plain bytes to the file system. One of these is not valid UTF-8, and it must come
  // back unchanged all the same.
  for (const char* name : {"b.txt", "A.txt", "a.txt", "_x", "Zed", ".dot", "\x82\xa0.txt", "\xc3\xa9"}) {
    m_dir.WriteFile(name, "x");
  }
  m_dir.WriteFile("readonly.txt", "x", 0444);
  const std::string longName(255, 'x');
  m_dir.WriteFile(longName, "x");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(m_services.SearchFolder(m_dir.FolderText(), entries).Ok());

  // The bits add up: 0x10 marks a folder, 0x02 a name that starts with a dot, 0x01 an entry
  // without write permission and 0x400 a link, so ".hid" is 0x12 and "ro" is 0x11. A link to a
  // folder carries 0x400 alone. Order ignores the case of ASCII letters, which puts "_x" after
  // "Zed", and higher bytes come last.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {".dot", 0x02},  {".hid", 0x12},       {"A.txt", 0},   {"a.txt", 0}, {"b.txt", 0},
      {"dangling", 0x400}, {"link", 0x400},  {"plain", 0x10}, {"readonly.txt", 0x01},
      {"ro", 0x11},    {longName, 0},        {"Zed", 0},     {"_x", 0},    {"\x82\xa0.txt", 0},
      {"\xc3\xa9", 0},
  };
  std::vector<std::pair<std::string, uint32_t>> got;
  for (const FolderEntry& entry : entries) got.emplace_back(entry.name, entry.attributes);
  EXPECT_EQ(got, expected);
}

TEST_F(FileServicesTest, SearchOrderMatchesFoldedThenRawOrderForManyNames) {
  // Bytes chosen to sit on every side of the folded range: '@' '[' '_' '`'
  // '{' lie between or around the letters, 0x80 and 0xFF above ASCII.
  const std::string alphabet = "aAzZbB@[_`{.9\x80\xff";
  // A fixed seed gives the same names on each run, so a failure can be repeated.
  std::mt19937 generator(7);
  std::set<std::string> names;
  // The set drops duplicates, so the loop runs until there are 1500 different names.
  while (names.size() < 1500) {
    std::string name;
    const int length = 1 + static_cast<int>(generator() % 6);
    for (int i = 0; i < length; ++i) name += alphabet[generator() % alphabet.size()];
    // These two exist in every folder and cannot be created as files. The alphabet has no slash,
    // so the other names are usable.
    if (name != "." && name != "..") names.insert(name);
  }
  for (const std::string& name : names) m_dir.WriteFile(name, "");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(m_services.SearchFolder(m_dir.FolderText(), entries).Ok());

  // A second, plain statement of the folding, kept apart from the code under test so that the two
  // can disagree. Only a to z change; the bytes of other characters stay as they are.
  auto folded = [](std::string name) {
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
  };
  std::vector<std::string> expected(names.begin(), names.end());
  std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
    // The folded names decide, and the raw bytes break a tie: "a" comes before "B" because "A" is
    // less than "B", and "A" comes before "a" because their folded forms are equal. std::string
    // compares bytes as unsigned, so 0x80 sorts above the letters.
    return std::make_pair(folded(a), a) < std::make_pair(folded(b), b);
  });
  std::vector<std::string> got;
  for (const FolderEntry& entry : entries) got.push_back(entry.name);
  EXPECT_EQ(got, expected);
}

TEST(NameOrderTest, FoldsAsciiLettersOnlyAndBreaksTiesByBytes) {
  struct Case {
    const char* what;
    std::string a, b;
    bool less;
  };
  // The pairs are ones where a simpler rule would answer differently. '_' is 0x5F, below 'a'
  // (0x61) but above 'A' (0x41), so it sorts after a folded "a". "ab" against "AB\x01" is settled
  // by length after folding; by raw bytes the capitals would come first. Equal names must give
  // false, as std::sort requires of its comparison.
  const Case cases[] = {
      {"letters fold", "a", "B", true},          {"folded equal, capital first", "A", "a", true},
      {"raw tie the other way", "a", "A", false}, {"underscore after capitals", "Zed", "_x", true},
      {"underscore after folded small", "_x", "a", false}, {"prefix first", "ab", "AB\x01", true},
      {"high bytes unsigned", "z", "\x80", true}, {"0xFF last", "\xff", "\x80", false},
      {"equal", "same", "same", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NameLess(c.a, c.b), c.less) << c.what;
}

TEST_F(FileServicesTest, SearchPassesOverVanishedEntriesAndFallsBackOnListingType) {
  m_dir.WriteFile("gone", "x");
  m_dir.WriteFile("unreadable", "x", 0444);
  m_dir.MakeFolder("unreadable-dir");
  m_dir.WriteFile("kept", "x");
  // The search looks at entries by bare name relative to the open folder, so the rule compares the
  // whole string. ENOENT stands for a file deleted between the listing and the look.
  m_faulty.FailWhere(FsCall::kFstatAt, [](const std::string& path) { return path == "gone"; }, ENOENT);
  m_faulty.FailWhere(FsCall::kFstatAt, [](const std::string& path) { return path.rfind("unreadable", 0) == 0; },
                     EACCES);

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(m_faultyServices.SearchFolder(m_dir.FolderText(), entries).Ok());
  std::vector<std::pair<std::string, uint32_t>> got;
  for (const FolderEntry& entry : entries) got.emplace_back(entry.name, entry.attributes);
  // An entry that has gone is dropped, but one that cannot be looked at is kept with what the
  // listing knew. That is its type and not its permissions, so "unreadable" has no 0x01 in spite
  // of its mode 0444, while the folder still gets 0x10.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"kept", 0}, {"unreadable", 0}, {"unreadable-dir", 0x10}};
  EXPECT_EQ(got, expected);
}

TEST_F(FileServicesTest, SearchFollowsALinkTheUserNamed) {
  m_dir.MakeFolder("real");
  m_dir.WriteFile("real/inside", "x");
  m_dir.MakeLink("named", "real");
  std::vector<FolderEntry> entries;
  // A folder given as text is opened through links, in contrast to OpenSubfolder, which refuses
  // them.
  ASSERT_TRUE(m_services.SearchFolder(m_dir / "named/", entries).Ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "inside");
}

TEST_F(FileServicesTest, SearchFailsWhereTheFolderCannotBeOpenedOrRead) {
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
    // The cases share one faulty object; without the reset, the close counts would add up.
    m_faulty.Reset();
    if (c.failReadDir) m_faulty.FailNth(FsCall::kReadDir, 1, EIO);
    // Filled beforehand to show that a failed search empties the list and does not leave old
    // entries for the caller to use.
    std::vector<FolderEntry> entries{FolderEntry{"stale", 0}};
    EXPECT_EQ(m_faultyServices.SearchFolder(c.folder, entries).error, c.error) << c.what;
    EXPECT_TRUE(entries.empty()) << c.what;
    // There is a descriptor to close only where the open succeeded and the listing failed.
    EXPECT_EQ(m_faulty.Calls(FsCall::kClose), c.failReadDir ? 1 : 0) << c.what;
  }
}

// --- Working directory and folders ---

TEST_F(FileServicesTest, CurrentDirectoryIsWholeBeyondAnyFixedBuffer) {
  WorkingDirectoryGuard guard;
  ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
  // 25 levels of 200 bytes: longer than a page, the longest a kernel call gives.
  const std::string level(200, 'd');
  // Each level adds 201 bytes with its slash, so 25 of them add 5,025, above the 4,096 checked
  // below.
  std::string expected = m_dir.Path();
  for (int i = 0; i < 25; ++i) {
    // Made and entered one level at a time by relative name, because the kernel refuses a path
    // text this long.
    ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(level.c_str()), 0);
    expected += "/" + level;
  }
  std::string got;
  EXPECT_TRUE(m_services.CurrentDirectory(got).Ok());
  EXPECT_EQ(got, expected);
  EXPECT_GT(got.size(), 4096u);
  // TempDir's clean-up works on whole paths, too long for these.
  for (int i = 0; i < 25; ++i) {
    // Steps out before removing, so the deepest folder goes first and each is empty when its turn
    // comes.
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(::rmdir(level.c_str()), 0);
  }
}

TEST_F(FileServicesTest, OpenFolderTakesRelativeTextsFromTheWorkingDirectory) {
  m_dir.MakeFolder("sub");
  WorkingDirectoryGuard guard;
  ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
  FolderHandle folder;
  // The text is resolved when the folder is opened; after that the handle is enough to create
  // things inside it.
  ASSERT_TRUE(m_services.OpenFolder("sub/", folder).Ok());
  EXPECT_TRUE(m_services.CreateFolder(folder, "A").Ok());
  EXPECT_TRUE(m_dir.Exists("sub/A"));

  FolderHandle missing;
  EXPECT_EQ(m_services.OpenFolder("missing/", missing).error, ENOENT);
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(FileServicesTest, FolderHandleClosesOnceAndMoves) {
  m_dir.MakeFolder("sub");
  {
    FolderHandle first;
    ASSERT_TRUE(m_faultyServices.OpenFolder(m_dir / "sub", first).Ok());
    // Moving hands the descriptor over and leaves the source closed, so the two can never close it
    // twice.
    FolderHandle second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    FolderHandle third;
    ASSERT_TRUE(m_faultyServices.OpenFolder(m_dir.Path(), third).Ok());
    third = std::move(second);  // closes what third held
    // The one close so far is of the folder that third held before the assignment.
    EXPECT_EQ(m_faulty.Calls(FsCall::kClose), 1);
  }
  // At the end of the scope only third still holds a descriptor. Three handles and two opened
  // folders give two closes.
  EXPECT_EQ(m_faulty.Calls(FsCall::kClose), 2);
}

TEST_F(FileServicesTest, CreateFolderTellsExistingApartFromOtherFailures) {
  m_dir.MakeFolder("parent");
  m_dir.MakeFolder("parent/folder");
  m_dir.WriteFile("parent/file", "x");
  m_dir.MakeLink("parent/link", "nowhere");
  FolderHandle parent = Open("parent");
  // The mode of a new folder depends on the process's mask, so the mask is fixed for the check of
  // 0755 and then put back.
  const mode_t oldMask = ::umask(022);
  struct Case {
    const char* name;
    int error;
  };
  // EEXIST is kept distinct for anything that has the name already, a dangling link included: the
  // link is not followed, so "nowhere" is not created. Names that are empty, lead elsewhere or
  // contain a slash give EINVAL.
  const Case cases[] = {
      {"new", 0},       {"folder", EEXIST}, {"file", EEXIST}, {"link", EEXIST},
      {"..", EINVAL},   {".", EINVAL},      {"", EINVAL},     {"new2/sub", EINVAL},
  };
  for (const Case& c : cases) EXPECT_EQ(m_services.CreateFolder(parent, c.name).error, c.error) << c.name;
  ::umask(oldMask);
  EXPECT_EQ(Lstat(m_dir / "parent/new").st_mode & 07777, 0755u);
  EXPECT_FALSE(m_dir.Exists("parent/new2"));
  EXPECT_FALSE(m_dir.Exists("nowhere"));

  // A folder removed while open has nowhere to put anything.
  m_dir.MakeFolder("doomed");
  // The handle still refers to the removed folder, and the kernel answers a creation in it with
  // ENOENT.
  FolderHandle doomed = Open("doomed");
  ASSERT_EQ(::rmdir((m_dir / "doomed").c_str()), 0);
  EXPECT_EQ(m_services.CreateFolder(doomed, "A").error, ENOENT);
}

TEST_F(FileServicesTest, OpenSubfolderRefusesLinksAndNonFolders) {
  m_dir.MakeFolder("sub");
  m_dir.MakeFolder("outside");
  m_dir.MakeFolder("chosen");
  m_dir.MakeFolder("chosen/A");
  // Following this link would lead out of "chosen", so files sorted into "B" would land in
  // "outside".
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
    EXPECT_EQ(m_services.OpenSubfolder(chosen, c.name, sub).error, c.error) << c.name;
    // A refusal must leave the handle closed, so that a caller cannot go on with a folder it did
    // not get.
    EXPECT_EQ(sub.IsOpen(), c.error == 0) << c.name;
  }
}

// --- Move ---

TEST_F(FileServicesTest, MoveCarriesFilesLinksAndFoldersAndNeverReplaces) {
  m_dir.MakeFolder("from");
  m_dir.MakeFolder("to");
  m_dir.WriteFile("from/file", "data");
  m_dir.MakeLink("from/link", "file");
  m_dir.MakeFolder("from/folder", 0555);
  m_dir.WriteFile("from/taken", "new");
  m_dir.WriteFile("to/taken", "old");
  FolderHandle from = Open("from");
  FolderHandle to = Open("to");

  // The three kinds are moved by the same call; the link is moved as a link, though its text is
  // relative.
  for (const char* name : {"file", "link", "folder"}) {
    EXPECT_TRUE(m_services.MoveNoReplace(from, name, to).Ok()) << name;
    EXPECT_FALSE(m_dir.Exists(std::string("from/") + name)) << name;
  }
  EXPECT_EQ(m_dir.ReadFile("to/file"), "data");
  EXPECT_TRUE(S_ISLNK(Lstat(m_dir / "to/link").st_mode));
  EXPECT_TRUE(S_ISDIR(Lstat(m_dir / "to/folder").st_mode));

  // A taken name is reported and both files keep their contents, so the caller can decide what to
  // do.
  EXPECT_EQ(m_services.MoveNoReplace(from, "taken", to).error, EEXIST);
  EXPECT_EQ(m_dir.ReadFile("from/taken"), "new");
  EXPECT_EQ(m_dir.ReadFile("to/taken"), "old");
  EXPECT_EQ(m_services.MoveNoReplace(from, "missing", to).error, ENOENT);
  EXPECT_EQ(m_services.MoveNoReplace(from, "..", to).error, EINVAL);
}

TEST_F(FileServicesTest, MoveRefusesADestinationThatAppearedAfterTheScan) {
  m_dir.MakeFolder("A");
  m_dir.WriteFile("a.txt", "mine");
  std::vector<FolderEntry> entries;
  // The listing is made while "A" is still empty, and the rival file is written afterwards. The
  // refusal therefore has to come from the move itself, not from anything the search learned.
  ASSERT_TRUE(m_services.SearchFolder(m_dir.FolderText(), entries).Ok());
  m_dir.WriteFile("A/a.txt", "theirs");

  FolderHandle folder = Open("");
  FolderHandle index;
  ASSERT_TRUE(m_services.OpenSubfolder(folder, "A", index).Ok());
  EXPECT_EQ(m_services.MoveNoReplace(folder, "a.txt", index).error, EEXIST);
  EXPECT_EQ(m_dir.ReadFile("a.txt"), "mine");
  EXPECT_EQ(m_dir.ReadFile("A/a.txt"), "theirs");
}

TEST_F(FileServicesTest, MoveWithoutTheNoReplaceFlagLinksThenUnlinks) {
  // EINVAL is what renameat2 gives where the file system does not know the flag, ENOSYS where the
  // kernel lacks the call. Both must lead to the same fallback.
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
    // Stays in force until the reset at the end of the pass, so the moves in between all go
    // through the fallback.
    m_faulty.FailWhere(FsCall::kRenameAt2, [](const std::string&) { return true; }, missingFlag);

    // A hard link gives the file its new name and the old name is then removed. Creating a link
    // fails when the name is taken, so the fallback does not replace anything either.
    EXPECT_TRUE(m_faultyServices.MoveNoReplace(from, "file", to).Ok());
    EXPECT_FALSE(dir.Exists("from/file"));
    EXPECT_EQ(dir.ReadFile("to/file"), "data");

    // The link itself gets the new name; had it been followed, "to/link" would be a regular file.
    EXPECT_TRUE(m_faultyServices.MoveNoReplace(from, "link", to).Ok());
    EXPECT_TRUE(S_ISLNK(Lstat(dir / "to/link").st_mode));

    EXPECT_EQ(m_faultyServices.MoveNoReplace(from, "taken", to).error, EEXIST);
    EXPECT_EQ(dir.ReadFile("from/taken"), "new");
    EXPECT_EQ(dir.ReadFile("to/taken"), "old");

    // Folders cannot be linked: the rename's own error stands.
    EXPECT_EQ(m_faultyServices.MoveNoReplace(from, "folder", to).error, missingFlag);
    EXPECT_TRUE(dir.Exists("from/folder"));
    EXPECT_FALSE(dir.Exists("to/folder"));

    // The source cannot be removed: the new name goes again.
    dir.WriteFile("from/stuck", "data");
    // The first unlink after arming is that of the source. The second, which takes the new name
    // away again, is let through, so the file ends up under its old name alone.
    m_faulty.FailNth(FsCall::kUnlinkAt, 1, EACCES);
    EXPECT_EQ(m_faultyServices.MoveNoReplace(from, "stuck", to).error, EACCES);
    EXPECT_EQ(dir.ReadFile("from/stuck"), "data");
    EXPECT_FALSE(dir.Exists("to/stuck"));
    // The next pass opens folders and arms its own rule on the same object, so nothing may be left
    // over.
    m_faulty.Reset();
  }
}

// --- Delete ---

TEST_F(FileServicesTest, DeleteIfUnchangedRefusesAChangedSource) {
  // The change runs after the identity is taken and before the delete, the gap in which another
  // program could touch the file. Each case alters something the identity records, or removes the
  // file altogether.
  struct Case {
    const char* what;
    void (*change)(const TempDir& dir);
    int error;
  };
  const Case cases[] = {
      {"unchanged", [](const TempDir&) {}, 0},
      {"grown", [](const TempDir& dir) { dir.WriteFile("f", "content+"); }, EBUSY},
      {"touched",
       [](const TempDir& dir) {
         // Size and inode stay the same here, so the modification time alone has to give the
         // change away.
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1234, 5}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
       },
       EBUSY},
      {"replaced by a twin",
       [](const TempDir& dir) {
         // The old inode stays alive under "keep", so its number is not reused.
         ASSERT_EQ(::link((dir / "f").c_str(), (dir / "keep").c_str()), 0);
         // The twin has the same seven bytes, and the old times are copied to it, so size and time
         // agree and the inode number is what differs.
         dir.WriteFile("twin", "content");
         const struct stat old = Lstat(dir / "f");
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
    // Filled by position, so the order has to follow the members of FileIdentity: device, inode,
    // size, modification time.
    const FileIdentity identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    c.change(dir);
    FolderHandle folder;
    ASSERT_TRUE(m_services.OpenFolder(dir.Path(), folder).Ok());
    EXPECT_EQ(m_services.DeleteIfUnchanged(folder, "f", identity).error, c.error) << c.what;
    // The file must survive exactly where the delete was refused. In the first case it has been
    // deleted, and in the last it was gone before.
    EXPECT_EQ(dir.Exists("f"), c.error == EBUSY) << c.what;
  }
}

// --- Log ---

TEST_F(FileServicesTest, WriteLogTruncatesOrAppends) {
  const std::string log = m_dir / "Zentabi.log";
  // Fixed while the log is first created, since its mode, 0644, depends on the mask; later writes
  // keep the mode it has.
  const mode_t oldMask = ::umask(022);
  EXPECT_TRUE(m_services.WriteLog(log, "first\r\n", LogWrite::kAppend).Ok());
  ::umask(oldMask);
  EXPECT_EQ(Lstat(log).st_mode & 07777, 0644u);
  EXPECT_TRUE(m_services.WriteLog(log, "second\r\n", LogWrite::kAppend).Ok());
  EXPECT_EQ(m_dir.ReadFile("Zentabi.log"), "first\r\nsecond\r\n");
  // Truncating drops both earlier lines, and the empty append after it succeeds without changing
  // the file.
  EXPECT_TRUE(m_services.WriteLog(log, "head\r\n", LogWrite::kTruncate).Ok());
  EXPECT_TRUE(m_services.WriteLog(log, "", LogWrite::kAppend).Ok());
  EXPECT_EQ(m_dir.ReadFile("Zentabi.log"), "head\r\n");
}

// Takes at most three bytes per write, as a pipe or a full disk may.
class ShortWrites : public FaultyFileSystem {
 public:
  // Passes the shortened request to the base class, so counting and injected failures keep
  // working. The caller gets 3 or less back and has to write the rest itself.
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    return FaultyFileSystem::Write(fd, buffer, std::min<size_t>(size, 3));
  }
};

TEST_F(FileServicesTest, WriteLogWritesEveryByteThroughShortWrites) {
  ShortWrites shortWrites;
  const std::string bytes = "a line longer than three bytes\r\n";
  EXPECT_TRUE(FileServices(shortWrites).WriteLog(m_dir / "log", bytes, LogWrite::kTruncate).Ok());
  EXPECT_EQ(m_dir.ReadFile("log"), bytes);
  // 32 bytes at three a time take ten writes of three and one of two, so eleven calls.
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
  // Covers a failure at the open, the write and the close. An error at the close counts too,
  // because some file systems report a failed write only then. When write and close both fail, the
  // write's ENOSPC is the one returned.
  const Case cases[] = {
      {"missing folder", m_dir / "missing/log", [](FaultyFileSystem&) {}, ENOENT},
      {"a folder", m_dir / "folder", [](FaultyFileSystem&) {}, EISDIR},
      {"disk full", m_dir / "log", [](FaultyFileSystem& f) { f.FailNth(FsCall::kWrite, 1, ENOSPC); }, ENOSPC},
      {"close fails", m_dir / "log", [](FaultyFileSystem& f) { f.FailNth(FsCall::kClose, 1, EIO); }, EIO},
      {"write then close fail", m_dir / "log",
       [](FaultyFileSystem& f) {
         f.FailNth(FsCall::kWrite, 1, ENOSPC);
         f.FailNth(FsCall::kClose, 1, EIO);
       },
       ENOSPC},
  };
  for (const Case& c : cases) {
    m_faulty.Reset();
    c.arm(m_faulty);
    EXPECT_EQ(m_faultyServices.WriteLog(c.path, "line\r\n", LogWrite::kAppend).error, c.error) << c.what;
    // Where the open failed there is no descriptor to close; otherwise there is one close, even
    // after a failed write, and it is not tried again when it fails.
    EXPECT_EQ(m_faulty.Calls(FsCall::kClose), c.error == ENOENT || c.error == EISDIR ? 0 : 1) << c.what;
  }
}

}  // namespace
}  // namespace zentabi
