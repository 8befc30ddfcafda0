/*
 * Tests the log reader and the replay on logs built in memory and written to real files in a
 * temporary folder. LogBuilder gathers entries and Bytes completes the header, so a test can also
 * ask for a wrong magic or cut the result short. Each write is filled with one letter, which lets
 * Sectors show an image as a string with one character per sector. SampleLog mixes writes,
 * flushes, a discard and a mark, and the expected strings and entry numbers in the tests follow
 * from its order.
 */
#include "LogWrites.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace powercut {
namespace {

constexpr std::uint32_t kSector = 512;

// Puts the low byte first: 0x1234 is stored as 34 12 and six zeros. The eight bytes from at must
// already exist, since nothing is grown here.
void PutLe64(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A log laid out as the kernel writes it: its header in the first sector, then
// each entry's sector followed by the sectors it wrote.
class LogBuilder {
 public:
  // Holds the first sector free for the header, which Bytes fills in once the number of entries is
  // known.
  LogBuilder() : m_bytes(kSector, 0) {}

  // The mark is copied in behind the 32 header bytes, so it may be at most 480 bytes long.
  void Add(std::uint64_t sector, std::uint64_t sectors, std::uint64_t flags, char fill = 0,
           const std::string& mark = "") {
    std::vector<unsigned char> head(kSector, 0);
    PutLe64(head, 0, sector);
    PutLe64(head, 8, sectors);
    PutLe64(head, 16, flags);
    PutLe64(head, 24, mark.size());
    std::copy(mark.begin(), mark.end(), head.begin() + 32);
    m_bytes.insert(m_bytes.end(), head.begin(), head.end());
    if ((flags & kDiscard) == 0)
      m_bytes.insert(m_bytes.end(), sectors * kSector, static_cast<unsigned char>(fill));
    ++m_count;
  }

  std::vector<unsigned char> Bytes(std::uint64_t magic = kLogMagic) const {
    // Works on a copy, so the builder can take more entries afterwards or give the same log with
    // another magic.
    std::vector<unsigned char> bytes = m_bytes;
    PutLe64(bytes, 0, magic);
    PutLe64(bytes, 8, kLogVersion);
    PutLe64(bytes, 16, m_count);
    PutLe64(bytes, 24, kSector);  // the 32-bit size, and four bytes of nothing
    return bytes;
  }

 private:
  std::vector<unsigned char> m_bytes;
  std::uint64_t m_count = 0;
};

class LogWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so m_folder then holds the real name that File and
    // TearDown use.
    m_folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/log-writes-XXXXXX";
    ASSERT_NE(mkdtemp(m_folder.data()), nullptr);
  }
  void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }

  int File(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = m_folder + "/" + name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    m_fds.push_back(fd);
    return fd;
  }

  // Reads only the first byte of each sector, which is enough because the tests fill whole sectors
  // with one value. A zero byte shows as '0', so a discarded sector differs from one still holding
  // 'x'.
  static std::string Sectors(int fd, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      char byte = 0;
      EXPECT_EQ(pread(fd, &byte, 1, static_cast<off_t>(i * kSector)), 1);
      text += byte == 0 ? '0' : byte;
    }
    return text;
  }

  std::string m_folder;
  std::vector<int> m_fds;
};

// Takes 11 sectors, 5632 bytes: the header, six entry sectors, and four of data for entries 0
// (two), 4 and 5.
LogBuilder SampleLog() {
  LogBuilder log;
  log.Add(4, 2, 0, 'a');    // a plain write of two sectors
  log.Add(0, 0, kFlush);    // an empty flush
  log.Add(5, 1, kDiscard);  // a discard has no data in the log
  log.Add(0, 0, kMark, 0, "before-run");
  log.Add(0, 1, kMetadata, 'c');
  log.Add(1, 1, kFlush | kFua, 'u');  // a flush that carries a write
  return log;
}

TEST_F(LogWritesTest, ReadsEveryEntryWithItsFlagsAndMark) {
  WriteLog log;
  std::string error;
  ASSERT_TRUE(ReadWriteLog(File("log", SampleLog().Bytes()), log, error)) << error;
  ASSERT_EQ(log.sectorSize, kSector);
  std::vector<std::string> seen;
  for (const LogEntry& entry : log.entries)
    seen.push_back(FlagLetters(entry.flags) + " " + std::to_string(entry.sector) + " " +
                   std::to_string(entry.sectors) + " " + entry.mark);
  EXPECT_EQ(seen, (std::vector<std::string>{"- 4 2 ", "F 0 0 ", "D 5 1 ", "M 0 0 before-run", "m 0 1 ",
                                            "FU 1 1 "}));
}

TEST_F(LogWritesTest, ReplaysEachStretchOntoTheImageAsTheDeviceHadIt) {
  WriteLog log;
  std::string error;
  const int logFd = File("log", SampleLog().Bytes());
  ASSERT_TRUE(ReadWriteLog(logFd, log, error)) << error;
  // No entry writes 'x', so an 'x' left in the result marks a sector the replay did not touch.
  const int image = File("image", std::vector<unsigned char>(8 * kSector, 'x'));

  ASSERT_TRUE(ReplayEntries(logFd, log, image, 0, 0, error)) << error;
  EXPECT_EQ(Sectors(image, 8), "xxxxaaxx");
  // Of entries 1 to 3 only the discard changes the image: sector 5 goes from 'a' to '0', while the
  // flush and the mark leave it alone.
  ASSERT_TRUE(ReplayEntries(logFd, log, image, 1, 3, error)) << error;
  EXPECT_EQ(Sectors(image, 8), "xxxxa0xx");
  ASSERT_TRUE(ReplayEntries(logFd, log, image, 4, 5, error)) << error;
  EXPECT_EQ(Sectors(image, 8), "cuxxa0xx");
  // The entries are numbered 0 to 5, so 6 is one past the end.
  EXPECT_FALSE(ReplayEntries(logFd, log, image, 4, 6, error));
}

TEST_F(LogWritesTest, RefusesWhatIsNoWholeLog) {
  WriteLog log;
  std::string error;
  EXPECT_FALSE(ReadWriteLog(File("other", SampleLog().Bytes(0x1234)), log, error));
  std::vector<unsigned char> cut = SampleLog().Bytes();
  // Leaves 5376 of 5632 bytes. Entry 5's header, at 4608 to 5119, is still whole, so it is the
  // size check after the header that has to refuse this log.
  cut.resize(cut.size() - kSector / 2);  // the last write's data half there
  EXPECT_FALSE(ReadWriteLog(File("cut", cut), log, error));
  EXPECT_NE(error.find("entry 5"), std::string::npos) << error;
}

}  // namespace
}  // namespace powercut
