// The run journal written and read back: names of any bytes round-trip,
// cancels and undo's lines are read as they were meant, a crash's cut line is
// no damage while any other broken line is, a file that is not the user's own
// journal is refused, and the writer keeps its promises on flushing and on
// failures of the disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CraftingWriter.h"
#include "FaultyFileSystem.h"
#include "FsTestSupport.h"
#include "TempDir.h"
#include "journal/JournalWriter.h"

namespace zentabi {
namespace {

using testing::CraftingWriter;
using testing::FileBytes;
using testing::TempDir;
using testing::WriteBytes;

// O_EXCL makes the open fail on a path that exists, so a test can't append to an older journal by
// accident. Mode 0600 matters too: the reader refuses a journal that others can read or the group
// can write. The descriptor goes to the writer's Begin and is not closed here.
int OpenNew(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0) << path;
  return fd;
}

// The descriptor is the caller's to close, which the tests do as soon as Begin returns; Begin
// needs it only to flush the folder.
int OpenFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  return fd;
}

// Fixed values, so that what is read back can be compared exactly. The rowCount of 3 is not tied
// to the records that follow: tests write 1, 8 or 64 records under it and the journal still reads.
JournalHeader HeaderFor(const std::string& folder) {
  JournalHeader header;
  header.folder = folder;
  header.codePage = "cp932";
  header.method = 1;
  header.started = {1797344300, 123456789};
  header.rowCount = 3;
  return header;
}

// Spreads a seed over the fields so that two seeds differ in each of them, and a mix-up of records
// or fields shows. Seed 1 gives inode 2^40 + 1000003, too large for 32 bits, size 4097 and
// 999999998 nanoseconds, close to the upper limit of that field.
FileIdentity Identity(uint64_t seed) {
  FileIdentity identity;
  identity.device = static_cast<dev_t>(seed * 7 + 0xFD00);
  identity.inode = static_cast<ino_t>(seed * 1000003 + (uint64_t{1} << 40));
  identity.size = static_cast<off_t>(seed * 4096 + 1);
  identity.modified = {static_cast<time_t>(1797344300 + seed), static_cast<long>(999999999 - seed)};
  return identity;
}

// The sequence is left for the writer's Record to fill in, which is why callers pass a variable
// and not a temporary. The source takes seed + 100 so that it can't be confused with the placed
// file, and createdIndexFolder alternates, true for even seeds.
JournalRecord RecordFor(const std::string& name, uint64_t seed) {
  JournalRecord record;
  record.name = name;
  record.indexFolder = name.substr(0, 1);
  record.createdIndexFolder = seed % 2 == 0;
  record.indexFolderInode = static_cast<ino_t>(seed + 77);
  record.placed = Identity(seed);
  record.source = Identity(seed + 100);
  return record;
}

// Compares field by field, so a failure names the field that was lost.
void ExpectSameIdentity(const FileIdentity& a, const FileIdentity& b) {
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.inode, b.inode);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.modified.tv_sec, b.modified.tv_sec);
  EXPECT_EQ(a.modified.tv_nsec, b.modified.tv_nsec);
}

// Expects written to have been through the writer's Record already, since the sequence it was
// given there is compared as well.
void ExpectSameRecord(const JournalRecord& read, const JournalRecord& written) {
  SCOPED_TRACE("record " + std::to_string(written.sequence));
  EXPECT_EQ(read.sequence, written.sequence);
  EXPECT_EQ(read.name, written.name);
  EXPECT_EQ(read.indexFolder, written.indexFolder);
  EXPECT_EQ(read.createdIndexFolder, written.createdIndexFolder);
  EXPECT_EQ(read.indexFolderInode, written.indexFolderInode);
  ExpectSameIdentity(read.placed, written.placed);
  ExpectSameIdentity(read.source, written.source);
  // ASSERT leaves this helper when only one side has a kept file, before the lines below would
  // dereference an empty optional. The calling test goes on regardless.
  ASSERT_EQ(read.kept.has_value(), written.kept.has_value());
  if (!written.kept) return;
  EXPECT_EQ(read.kept->folder, written.kept->folder);
  EXPECT_EQ(read.kept->name, written.kept->name);
  EXPECT_EQ(read.kept->infoPath, written.kept->infoPath);
  ExpectSameIdentity(read.kept->identity, written.kept->identity);
  EXPECT_EQ(read.kept->moved, written.kept->moved);
}

// Drops the Status, for tests that care only about the kind of problem; the one that checks errno
// calls ReadJournal itself. The same contents may be passed again: the tests expect a second read
// to replace what the first left, not to add to it.
JournalProblem Read(const std::string& path, JournalContents& out) {
  Status error;
  return ReadJournal(FileServices(), path, out, error);
}

// A journal of three plain records, written whole; returns its path.
// Begins a journal at path with a header naming dir, flushing dir.
template <typename Writer>
Status BeginIn(Writer& writer, const TempDir& dir, const std::string& path) {
  const int folder = OpenFolder(dir.Path());
  // The result is held in a variable so that the folder is closed whether Begin succeeded or not.
  const Status begun = writer.Begin(OpenNew(path), folder, HeaderFor(dir.Path()));
  ::close(folder);
  return begun;
}

// The records get sequences 0, 1 and 2 in the order alpha, beta, gamma, and tests rely on those
// numbers. They share seed 1, so they differ only in name, index folder and sequence.
std::string WriteSmallJournal(const TempDir& dir, const std::string& name = "run.journal") {
  const std::string path = dir / name;
  const FileServices services;
  JournalRecordWriter writer(services);
  EXPECT_TRUE(BeginIn(writer, dir, path).Ok());
  for (const char* fileName : {"alpha", "beta", "gamma"}) {
    JournalRecord record = RecordFor(fileName, 1);
    EXPECT_TRUE(writer.Record(record).Ok());
  }
  EXPECT_TRUE(writer.Finish(JournalEnd::kFinished).Ok());
  return path;
}

// Polls, for the flusher runs on its own time; the bound is only there so
// that a flusher that never runs fails the test instead of hanging it.
bool Eventually(const std::function<bool()>& condition) {
  // The steady clock is used because a change of the system's time can't move it, so the bound
  // stays ten seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(RunJournalTest, HostileNamesAndKeptFilesRoundTrip) {
  std::string everyByte;
  // Zero and the slash are the two bytes a file name can't hold. The 254 others are too near the
  // limit of 255 for comfort, so they are used as two names: 128 bytes (0x01 to 0x81 without the
  // slash) and 126 bytes (0x82 to 0xFF).
  for (int byte = 0x01; byte <= 0xFF; ++byte) {
    if (byte != '/') everyByte += static_cast<char>(byte);
  }
  // Each name attacks the line format in its own way: a newline could end the line early, spaces
  // could split or shrink a field, %41 could be taken for an escaped A, and #crc could pass for
  // the field that closes a line.
  const std::vector<std::string> names = {
      "two\nlines.txt",
      "\xff\xfe invalid \xc3 utf-8",
      "\x83\x5c\x83\x65\x83\x58\x83\x67.txt",  // code page 932, second bytes 0x5C
      std::string(255, 'n'),
      "  spaces  and %41 percent %",
      "#crc #00000000",
      everyByte.substr(0, 128),
      everyByte.substr(128),
  };
  TempDir dir;
  const std::string path = dir / "run.journal";
  // The header's folder is held to the same rule as the names. It doesn't exist on disk; Begin
  // flushes the folder behind the descriptor, which is the real temporary one.
  const JournalHeader header = HeaderFor("/chosen folder/\n\x83\x5c %");

  std::vector<JournalRecord> written;
  {
    const FileServices services;
    JournalRecordWriter writer(services);
    const int folder = OpenFolder(dir.Path());
    ASSERT_TRUE(writer.Begin(OpenNew(path), folder, header).Ok());
    ::close(folder);
    uint64_t seed = 0;
    for (const std::string& name : names) {
      // Uses seed before it is raised below, so the folder at index i has device i + 7 and inode i
      // + 70, as the loop at the end expects.
      ASSERT_TRUE(
          writer.Made(MadeFolder{name, static_cast<dev_t>(seed + 7), static_cast<ino_t>(seed + 70)}).Ok());
      // The raised seed makes the record at index i use i + 1; its sequence, counted from 0, is
      // therefore seed - 1.
      JournalRecord record = RecordFor(name, ++seed);
      // An empty infoPath has to come back as an empty field and not swallow the one after it. The
      // next case fills infoPath and leaves moved at its default, so both forms are covered.
      if (seed == 2) record.kept = KeptFile{"/trash/files", name, "", Identity(50), true};
      if (seed == 3)
        record.kept = KeptFile{"/trash/\nfiles", name + ".2", "/trash/info/x y.trashinfo", Identity(51)};
      ASSERT_TRUE(writer.Record(record).Ok());
      EXPECT_EQ(record.sequence, static_cast<int64_t>(seed - 1));
      // Copied only after Record, so that the copy carries the sequence the writer assigned.
      written.push_back(record);
    }
    // The fourth's move failed after all; the others stand.
    ASSERT_TRUE(writer.Cancel(written[3].sequence).Ok());
    // The cancelled record has sequence 3 and stands at index 3. The ones after it keep their
    // numbers, so the sequences read back run 0, 1, 2, 4 and on to 7: a sequence is not an index
    // into records.
    written.erase(written.begin() + 3);
    ASSERT_TRUE(writer.Finish(JournalEnd::kAborted).Ok());
  }

  JournalContents contents;
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.header.version, JournalVersionFor(kDefaultIndexStyle));
  EXPECT_EQ(contents.header.folder, header.folder);
  EXPECT_EQ(contents.header.codePage, header.codePage);
  EXPECT_EQ(contents.header.method, header.method);
  EXPECT_EQ(contents.header.started.tv_sec, header.started.tv_sec);
  EXPECT_EQ(contents.header.started.tv_nsec, header.started.tv_nsec);
  EXPECT_EQ(contents.header.rowCount, header.rowCount);
  // An aborted run is told apart from a finished one, yet it can still be undone, as the last
  // check shows.
  EXPECT_EQ(contents.runEnd, JournalEnd::kAborted);
  EXPECT_EQ(contents.undoCount, 0);
  ASSERT_EQ(contents.records.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) ExpectSameRecord(contents.records[i], written[i]);
  // Compared with names and not with written: cancelling a record takes away the record but not
  // the folder noted as made before it.
  ASSERT_EQ(contents.made.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(contents.made[i].name, names[i]);
    EXPECT_EQ(contents.made[i].device, static_cast<dev_t>(i + 7));
    EXPECT_EQ(contents.made[i].inode, static_cast<ino_t>(i + 70));
  }
  EXPECT_TRUE(contents.Undoable());
}

// Journals of version 1 are read still. They said each index folder before
// the run tried to make it; such a line is no damage, and no sign the run
// made the folder.
TEST(RunJournalTest, AnEarlierVersionsFolderLineIsReadAndNotTakenForAFolderMade) {
  TempDir dir;
  const std::string path = dir / "run.journal";
  {
    const FileServices services;
    JournalRecordWriter writer(services);
    const int folder = OpenFolder(dir.Path());
    // This header is only scaffolding, replaced below; the record and the end line after it are
    // what the test keeps.
    ASSERT_TRUE(writer.Begin(OpenNew(path), folder, HeaderFor("/chosen")).Ok());
    ::close(folder);
    JournalRecord record = RecordFor("a.txt", 1);
    ASSERT_TRUE(writer.Record(record).Ok());
    ASSERT_TRUE(writer.Finish(JournalEnd::kFinished).Ok());
  }
  const std::string written = dir.ReadFile("run.journal");
  // The header as version 1 wrote it: no folder device and inode.
  const size_t records = written.find('\n', written.find('\n') + 1) + 1;
  // Splices two older opening lines onto the current record and end lines, then adds the folder
  // line after the end. The literals must stay byte for byte as they are, since a header with a
  // single byte changed is read as damaged.
  dir.WriteFile("run.journal",
                "zentabi-journal 1 #1ee4a5a2\nheader /chosen cp932 1 1797344300 123456789 3 #b4f5840f\n" +
                    written.substr(records) + "folder A 1797344300 5 #b1357cde\n",
                0600);

  JournalContents contents;
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.header.version, 1);
  EXPECT_EQ(contents.records.size(), 1u);
  // The folder line names A, but it must not reach made, because undo would then take the folder
  // for one the run created.
  EXPECT_TRUE(contents.made.empty());
}

TEST(RunJournalTest, UndoLinesMarkRecordsUntilNoneRemain) {
  TempDir dir;
  const std::string path = WriteSmallJournal(dir);
  // One whole undo per call: reopen, begin, mark, end. The writer is local, so it is gone before
  // the journal is read again. An ASSERT in here leaves only the lambda, not the test.
  auto undo = [&](std::vector<int64_t> sequences) {
    const FileServices services;
    JournalAppendWriter writer(services);
    // O_APPEND puts undo's lines behind the run's own, which are left as they were.
    ASSERT_TRUE(writer.Reopen(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)).Ok());
    ASSERT_TRUE(writer.BeginUndo({1797344400, 5}).Ok());
    for (int64_t sequence : sequences) ASSERT_TRUE(writer.Undone(sequence).Ok());
    ASSERT_TRUE(writer.EndUndo(JournalEnd::kFinished).Ok());
  };

  undo({2});  // the newest came back; the others could not
  JournalContents contents;
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.undoCount, 1);
  EXPECT_EQ(contents.undone, (std::unordered_set<int64_t>{2}));
  std::vector<std::string> remaining;
  // Remaining lists sequences from newest to oldest, the reverse of how the run placed the files.
  // With 2 undone it gives 1 and then 0, hence beta before alpha.
  for (int64_t sequence : contents.Remaining()) remaining.push_back(contents.RecordAt(sequence).name);
  EXPECT_EQ(remaining, (std::vector<std::string>{"beta", "alpha"}));
  EXPECT_TRUE(contents.Undoable());

  undo({1, 0});  // repeated later for the rest
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.undoCount, 2);
  // Undo marks records and doesn't remove them, so all three are still there while Remaining is
  // empty.
  EXPECT_EQ(contents.records.size(), 3u);
  EXPECT_TRUE(contents.Remaining().empty());
  EXPECT_FALSE(contents.Undoable());
}

TEST(RunJournalTest, LineCutByACrashIsNoDamageAndUndoCanFollowIt) {
  TempDir dir;
  const std::string path = WriteSmallJournal(dir);
  std::string bytes = FileBytes(path);
  // Drops the end record and half of the last record, as a kill mid-write would.
  bytes.resize(bytes.rfind("\nrecord ") + 20);
  WriteBytes(path, bytes);

  JournalContents contents;
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.records.size(), 2u);
  EXPECT_EQ(contents.runEnd, JournalEnd::kNone);

  // Undo appends after the cut line; the journal still reads.
  {
    // This undo is left without an end line, as if it too had been interrupted; the mark it made
    // still has to count.
    const FileServices services;
    JournalAppendWriter writer(services);
    ASSERT_TRUE(writer.Reopen(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)).Ok());
    ASSERT_TRUE(writer.BeginUndo({1797344400, 0}).Ok());
    ASSERT_TRUE(writer.Undone(1).Ok());
  }
  // The cut line is no longer the last one, so the reader must forgive it in the middle of the
  // file as well. Alpha and beta remain, and beta is marked as undone.
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.records.size(), 2u);
  EXPECT_EQ(contents.undone, (std::unordered_set<int64_t>{1}));
}

TEST(RunJournalTest, BrokenOrForeignContentIsRefused) {
  struct Case {
    const char* label;
    // Takes the bytes of a valid journal and returns what the file shall hold instead.
    std::function<std::string(std::string)> change;
    JournalProblem expected;
  };
  // OtherMagic drops 17 bytes, the length of the opening "zentabi-journal 1", and so keeps the
  // rest of the first line and the whole remainder intact.
  const Case cases[] = {
      {"ByteChangedInTheHeader",
       [](std::string bytes) {
         // The folder's first byte lies 8 past the newline, so 9 is its second: for a path under
         // /tmp the t becomes a u. Flipping the lowest bit changes the byte whatever it was, and
         // the path still looks plausible, so only a check of the line can notice.
         bytes[bytes.find("\nheader ") + 9] ^= 1;
         return bytes;
       },
       JournalProblem::kDamaged},
      {"HeaderLost",
       [](std::string bytes) {
         // The newline before the header stays, as it ends the first line; the header's own
         // newline goes. The records then follow the first line directly, each of them whole.
         const size_t start = bytes.find("\nheader ") + 1;
         return bytes.erase(start, bytes.find('\n', start) + 1 - start);
       },
       JournalProblem::kDamaged},
      {"OtherMagic", [](std::string bytes) { return "other-journal 1" + bytes.substr(17); },
       JournalProblem::kForeign},
      {"NotAJournalAtAll", [](std::string) { return std::string("hello\n"); }, JournalProblem::kForeign},
      {"NewerVersion",
       [](std::string) {
         // Computed from kJournalVersion, so the case stays newer when the format moves on. The
         // line after it is of no known kind, and the answer is still kNewer: the version is
         // judged before the content that this reader couldn't understand.
         return "zentabi-journal " + std::to_string(kJournalVersion + 1) + " #00000000\nwhatever\n";
       },
       JournalProblem::kNewer},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    TempDir dir;
    const std::string path = WriteSmallJournal(dir);
    WriteBytes(path, test.change(FileBytes(path)));
    JournalContents contents;
    EXPECT_EQ(Read(path, contents), test.expected);
    // A refused journal yields no records at all, even where its record lines are intact, so a
    // caller can't go on to undo from half of it.
    EXPECT_TRUE(contents.records.empty());
  }
}

TEST(RunJournalTest, OnlyTheUsersOwnPrivateRegularFileIsRead) {
  struct Case {
    const char* label;
    std::function<void(const TempDir&, const std::string&)> change;
    JournalProblem expected;
  };
  // In each case but Missing the file stays acceptable in other respects, so the refusal has one
  // cause. Giving the file to another owner needs the right to do so, which on Linux an ordinary
  // user lacks; the -1 leaves the group alone.
  const Case cases[] = {
      {"OtherOwner",
       [](const TempDir&, const std::string& path) { ASSERT_EQ(::chown(path.c_str(), 4321, -1), 0); },
       JournalProblem::kForeign},
      {"ReadableByOthers", [](const TempDir&, const std::string& path) { ::chmod(path.c_str(), 0644); },
       JournalProblem::kForeign},
      {"WritableByGroup", [](const TempDir&, const std::string& path) { ::chmod(path.c_str(), 0620); },
       JournalProblem::kForeign},
      {"Link",
       [](const TempDir& dir, const std::string& path) {
         ::rename(path.c_str(), (dir / "real.journal").c_str());
         // The link's target is still the user's own 0600 journal, so it is the link itself that
         // is refused.
         dir.MakeLink("run.journal", "real.journal");
       },
       JournalProblem::kForeign},
      {"Fifo",
       [](const TempDir&, const std::string& path) {
         ::unlink(path.c_str());
         // Owner and mode are right, only the type is wrong. Opening a FIFO for reading normally
         // waits for a writer, and none comes here, so a reader that opened it that way would hang
         // the test.
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       JournalProblem::kForeign},
      {"Missing", [](const TempDir&, const std::string& path) { ::unlink(path.c_str()); },
       JournalProblem::kUnreadable},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    TempDir dir;
    const std::string path = WriteSmallJournal(dir);
    test.change(dir, path);
    JournalContents contents;
    Status error;
    EXPECT_EQ(ReadJournal(FileServices(), path, contents, error), test.expected);
    // A refusal is a verdict and not a failed call, so errno stays 0; only the missing file
    // reports one.
    EXPECT_EQ(error.Errno(), test.expected == JournalProblem::kUnreadable ? ENOENT : 0);
  }
}

// Which descriptors were flushed, in order; the flusher calls from its own thread.
class FlushLog : public FaultyFileSystem {
 public:
  int Fsync(int fd) override {
    {
      // The lock covers the log alone and is released before the real flush, so a slow disk
      // doesn't hold up Flushed. An entry therefore says that a flush was asked for, not that it
      // succeeded.
      std::lock_guard lock(m_mutex);
      m_flushed.push_back(fd);
    }
    return FaultyFileSystem::Fsync(fd);
  }
  // Returns a copy made under the lock, which the caller can inspect while the flusher adds more.
  std::vector<int> Flushed() {
    std::lock_guard lock(m_mutex);
    return m_flushed;
  }

 private:
  std::mutex m_mutex;
  std::vector<int> m_flushed;
};

TEST(RunJournalTest, HeaderIsLastingBeforeBeginReturnsAndRecordsWithoutFinish) {
  TempDir dir;
  const std::string path = dir / "run.journal";
  // Declared before the writer and so destroyed after it: the flusher thread calls into this
  // object for as long as the writer lives.
  FlushLog fs;
  FileServices services(fs);
  JournalRecordWriter writer(services);
  const int file = OpenNew(path);
  const int folder = OpenFolder(dir.Path());
  ASSERT_TRUE(writer.Begin(file, folder, HeaderFor(dir.Path())).Ok());
  // The file goes first, then the folder: the content must be lasting before the name that leads
  // to it. Exactly these two flushes have happened by the time Begin returns.
  EXPECT_EQ(fs.Flushed(), (std::vector<int>{file, folder}));
  ::close(folder);
  JournalContents contents;
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.header.folder, dir.Path());

  for (int i = 0; i < 64; ++i) {
    JournalRecord record = RecordFor("file" + std::to_string(i), i);
    ASSERT_TRUE(writer.Record(record).Ok());
  }
  // Each record is in the file at once, before any flush.
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.records.size(), 64u);
  // Begin accounts for two flushes, so a third can only come from the flusher, without Finish
  // having been called.
  EXPECT_TRUE(Eventually([&] { return fs.Flushed().size() >= 3; }));
  EXPECT_EQ(fs.Flushed().back(), file);
}

TEST(RunJournalTest, WriterDroppedUnfinishedLeavesNoEndRecord) {
  TempDir dir;
  const std::string path = dir / "run.journal";
  {
    const FileServices services;
    // Destroyed at the end of this scope without Finish. Were an end record written then, an
    // interrupted run would look like a finished one.
    JournalRecordWriter writer(services);
    ASSERT_TRUE(BeginIn(writer, dir, path).Ok());
    JournalRecord record = RecordFor("alpha", 1);
    ASSERT_TRUE(writer.Record(record).Ok());
  }
  JournalContents contents;
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.records.size(), 1u);
  EXPECT_EQ(contents.runEnd, JournalEnd::kNone);
}

TEST(RunJournalTest, FailedWriteIsToldAndTheLineStillLands) {
  // In the first case the write never happens, in the second it takes effect and fails only
  // afterwards. The caller sees ENOSPC both times, so the writer can't tell from the error whether
  // the line is in the file.
  for (FaultTime when : {FaultTime::kInsteadOfCall, FaultTime::kAfterEffect}) {
    SCOPED_TRACE(when == FaultTime::kInsteadOfCall ? "InsteadOfCall" : "AfterEffect");
    TempDir dir;
    const std::string path = dir / "run.journal";
    FaultyFileSystem fs;
    // A file system that cannot reserve room ahead: records are written.
    fs.FailWhere(
        FsCall::kFallocate, [](const std::string&) { return true; }, EOPNOTSUPP);
    FileServices services(fs);
    JournalRecordWriter writer(services);
    ASSERT_TRUE(BeginIn(writer, dir, path).Ok());

    JournalRecord first = RecordFor("alpha", 1);
    // Armed after Begin, so that the header's write is not the one that fails.
    fs.FailNth(FsCall::kWrite, 1, ENOSPC, when);
    EXPECT_EQ(writer.Record(first).Errno(), ENOSPC);
    JournalRecord second = RecordFor("beta", 2);
    EXPECT_TRUE(writer.Record(second).Ok());
    EXPECT_TRUE(writer.Finish(JournalEnd::kFinished).Ok());

    JournalContents contents;
    ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
    // Exactly two: a line given up after the error would leave one in the first case, and a line
    // blindly written again would leave three in the second.
    ASSERT_EQ(contents.records.size(), 2u);
    ExpectSameRecord(contents.records[0], first);
    ExpectSameRecord(contents.records[1], second);
    EXPECT_EQ(contents.runEnd, JournalEnd::kFinished);
  }
}

// A run's records cost no system call each: they go into a mapping of room
// reserved ahead, which grows as it fills and is cut off at the end.
TEST(RunJournalTest, RecordsGoIntoReservedRoomThatIsCutOffAtTheEnd) {
  TempDir dir;
  const std::string path = dir / "run.journal";
  FaultyFileSystem fs;
  FileServices services(fs);
  JournalRecordWriter writer(services);
  ASSERT_TRUE(BeginIn(writer, dir, path).Ok());
  // Counted after Begin, so whatever Begin writes for the header stays out of the comparison.
  const long writesBefore = fs.Calls(FsCall::kWrite);

  // Enough to outgrow the first room more than once.
  std::vector<JournalRecord> records;
  // Each name has at least 66 bytes (5 + 1 + 60), so the names alone come to more than 528,000
  // bytes.
  for (int i = 0; i < 8000; ++i) {
    records.push_back(RecordFor("file-" + std::to_string(i) + std::string(60, 'x'), i));
    // Passes the element in the vector and not a copy, so that it receives the sequence compared
    // at the end.
    ASSERT_TRUE(writer.Record(records.back()).Ok());
  }
  EXPECT_EQ(fs.Calls(FsCall::kWrite), writesBefore);
  // One reservation for the first room and at least two more for its growth.
  EXPECT_GE(fs.Calls(FsCall::kFallocate), 3);
  struct stat grown {};
  // Measured before Finish, while the reserved room still counts towards the file's size.
  ASSERT_EQ(::stat(path.c_str(), &grown), 0);
  ASSERT_TRUE(writer.Finish(JournalEnd::kFinished).Ok());

  struct stat cut {};
  ASSERT_EQ(::stat(path.c_str(), &cut), 0);
  EXPECT_LT(cut.st_size, grown.st_size);
  EXPECT_EQ(dir.ReadFile("run.journal").find('\0'), std::string::npos);
  JournalContents contents;
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  ASSERT_EQ(contents.records.size(), records.size());
  ExpectSameRecord(contents.records.back(), records.back());
  EXPECT_EQ(contents.runEnd, JournalEnd::kFinished);
}

// A journal whose writer never ended (the process killed) still holds its
// reserved room as zero bytes: it reads whole, and undo's lines follow it.
TEST(RunJournalTest, ReservedRoomLeftByAKilledRunIsNoDamage) {
  TempDir dir;
  const std::string path = dir / "run.journal";
  FileServices services;
  JournalRecord record = RecordFor("alpha", 1);
  {
    auto writer = std::make_unique<JournalRecordWriter>(services);
    ASSERT_TRUE(BeginIn(*writer, dir, path).Ok());
    ASSERT_TRUE(writer->Record(record).Ok());
    // What a kill leaves: the mapping's pages, the room not cut off.
    const std::string bytes = dir.ReadFile("run.journal");
    // Guards the test itself: without zero bytes in the copy there would be no reserved room left
    // over, and the rest would prove nothing.
    ASSERT_NE(bytes.find('\0'), std::string::npos);
    // Copied while the writer is alive, since this is the state a kill would freeze. The mode is
    // again 0600, or the reader would refuse the copy for its permissions.
    dir.WriteFile("killed.journal", bytes, 0600);
  }
  const std::string killed = dir / "killed.journal";
  JournalContents contents;
  ASSERT_EQ(Read(killed, contents), JournalProblem::kNone);
  ASSERT_EQ(contents.records.size(), 1u);
  EXPECT_EQ(contents.runEnd, JournalEnd::kNone);

  JournalAppendWriter undo(services);
  ASSERT_TRUE(undo.Reopen(::open(killed.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)).Ok());
  ASSERT_TRUE(undo.BeginUndo(timespec{1, 0}).Ok());
  // Sequence 0 is the only record, so after this nothing remains to undo.
  ASSERT_TRUE(undo.Undone(0).Ok());
  ASSERT_TRUE(undo.Finish().Ok());
  ASSERT_EQ(Read(killed, contents), JournalProblem::kNone);
  EXPECT_EQ(contents.undone.count(0), 1u);
  EXPECT_FALSE(contents.Undoable());
}

TEST(RunJournalTest, FlusherFailureIsToldOnceAndFinishEndsWriting) {
  TempDir dir;
  const std::string path = dir / "run.journal";
  FaultyFileSystem fs;
  FileServices services(fs);
  CraftingWriter writer(services);
  ASSERT_TRUE(BeginIn(writer, dir, path).Ok());

  // Armed after Begin, which flushes by itself; the next flush is the flusher's.
  fs.FailNth(FsCall::kFsync, 1, EIO);
  JournalRecord record = RecordFor("alpha", 1);
  ASSERT_TRUE(writer.Record(record).Ok());
  // Waits until the flush has failed, for the next call can only report an error that has already
  // happened.
  ASSERT_TRUE(Eventually([&] { return fs.InjectedFailures() == 1; }));
  // The error belongs to the earlier flush and not to this line: the cancel is written all the
  // same, which is why alpha is missing at the end. The Record after it succeeds, as the failure
  // is told only once.
  EXPECT_EQ(writer.Cancel(record.sequence).Errno(), EIO);
  record = RecordFor("beta", 2);
  EXPECT_TRUE(writer.Record(record).Ok());
  EXPECT_TRUE(writer.Finish(JournalEnd::kFinished).Ok());
  EXPECT_FALSE(writer.IsOpen());

  const std::string finished = FileBytes(path);
  // After Finish, calls report success but write nothing; the byte comparison below shows that
  // neither an undo line nor a second end record was added.
  EXPECT_TRUE(writer.Undone(0).Ok());
  EXPECT_TRUE(writer.Finish(JournalEnd::kAborted).Ok());
  EXPECT_EQ(FileBytes(path), finished);
  JournalContents contents;
  ASSERT_EQ(Read(path, contents), JournalProblem::kNone);
  ASSERT_EQ(contents.records.size(), 1u);
  EXPECT_EQ(contents.records[0].name, "beta");
}

}  // namespace
}  // namespace zentabi
