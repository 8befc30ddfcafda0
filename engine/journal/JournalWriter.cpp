#include "journal/JournalWriter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "journal/JournalLines.h"

namespace zentabi {

namespace {

constexpr int kLinesPerFlush = 64;
constexpr auto kFlushDelay = std::chrono::milliseconds(100);
// Room reserved for records ahead of them, doubled as it fills: a few
// reservations even for a run of a million files.
constexpr size_t kFirstRoom = size_t{256} << 10;
constexpr size_t kPage = 4096;

size_t RoundUpToPage(size_t bytes) {
  return (bytes + kPage - 1) / kPage * kPage;
}

}  // namespace

JournalWriter::JournalWriter(const FileServices& services, WriteMode mode)
    : m_services(services), m_ahead(mode == WriteMode::kPlanAhead) {}

JournalWriter::~JournalWriter() {
  if (m_fd < 0) return;
  // No end record: a writer dropped unfinished stands for a run that never
  // ended. What is still unwritten goes all the same; it tells of moves done.
  WritePending();
  Close();
}

Status JournalWriter::TakeFile(int fd) {
  if (m_fd >= 0 || m_finished) {
    if (fd >= 0) m_services.System().Close(fd);
    return Status{EINVAL};
  }
  if (fd < 0) return Status{EBADF};
  m_fd = fd;
  return Status{};
}

Status JournalWriter::Begin(int fd, int folderFd, const JournalHeader& header) {
  if (Status taken = TakeFile(fd); !taken.Ok()) return taken;
  FileSystem& fs = m_services.System();
  m_pending = journal::OpeningLines(header);
  // The header must be lasting before the first file moves: the file's data
  // and its name in the folder both.
  Status result = WritePending();
  if (result.Ok()) result = Status::FromResult(fs.Fsync(m_fd), FsCall::kFsync);
  if (result.Ok()) result = Status::FromResult(fs.Fsync(folderFd), FsCall::kFsync);
  if (result.Ok()) MapAhead(kFirstRoom);
  StartFlusher();
  return result;
}

Status JournalWriter::BeginAhead(int fd, const JournalHeader& header) {
  if (Status taken = TakeFile(fd); !taken.Ok()) return taken;
  m_size = 0;
  m_pending = journal::OpeningLines(header);
  return Status{};
}

Status JournalWriter::Plan(std::string_view name, std::string_view indexFolder,
                           const FileIdentity& identity) {
  if (m_fd < 0 || !m_ahead) return Status{};
  m_pending += journal::PlanLine(name, indexFolder, identity);
  // Written a few hundred kilobytes at a time: one pass, few calls, little memory.
  constexpr size_t kPlanChunk = size_t{1} << 20;
  if (m_pending.size() < kPlanChunk) return Status{};
  return WritePending();
}

Status JournalWriter::Seal(int folderFd) {
  if (m_fd < 0 || !m_ahead) return Status{};
  FileSystem& fs = m_services.System();
  // The plan must be lasting before the first file moves: the file's data
  // and its name in the folder both.
  Status result = WritePending();
  if (result.Ok()) result = Status::FromResult(fs.Fsync(m_fd), FsCall::kFsync);
  if (result.Ok()) result = Status::FromResult(fs.Fsync(folderFd), FsCall::kFsync);
  return result;
}

Status JournalWriter::Placed(int64_t sequence, std::string_view name) {
  return Append(journal::PlacedLine(sequence, name));
}

Status JournalWriter::PlannedKept(int64_t row, const KeptFile& kept) {
  m_keptLeft.insert(row);
  return Append(journal::KeptLine(row, kept));
}

Status JournalWriter::Failed(int64_t row, int error) {
  m_keptLeft.erase(row);
  return Append(journal::FailedLine(row, error));
}

Status JournalWriter::Reached(int64_t rows) {
  return Append(journal::ReachedLine(rows));
}

Status JournalWriter::Reopen(int fd) {
  if (Status taken = TakeFile(fd); !taken.Ok()) return taken;
  m_size = -1;  // learnt before the first write
  m_resume = true;
  StartFlusher();
  return Status{};
}

Status JournalWriter::Record(JournalRecord& record) {
  record.sequence = m_nextSequence++;
  ++m_left;
  if (record.kept) m_keptLeft.insert(record.sequence);
  return Append(journal::RecordLine(record));
}

Status JournalWriter::Made(const MadeFolder& made) {
  return Append(journal::MadeLine(made));
}

Status JournalWriter::Temporary(const TemporaryCopy& temporary) {
  return Append(journal::TemporaryLine(temporary));
}

Status JournalWriter::Kept(int64_t sequence, const KeptFile& kept) {
  m_keptLeft.insert(sequence);
  return Append(journal::KeptLine(sequence, kept));
}

Status JournalWriter::Cancel(int64_t sequence) {
  --m_left;
  m_keptLeft.erase(sequence);
  return Append(journal::CancelLine(sequence));
}

Status JournalWriter::MakeLasting() {
  if (m_fd < 0) return Status{};
  if (!m_broken.Ok()) return m_broken;
  Status result = WritePending();
  {
    // What this flush covers, the flusher need not flush again.
    std::lock_guard lock(m_mutex);
    m_unflushed = 0;
  }
  // The mapping's pages are the file's own in the page cache: the file's
  // fsync writes them as it writes what was appended.
  if (result.Ok()) result = Status::FromResult(m_services.System().Fsync(m_fd), FsCall::kFsync);
  return result;
}

Status JournalWriter::BeginUndo(const struct timespec& started) {
  return Append(journal::UndoBeginLine(started));
}

Status JournalWriter::Undone(int64_t sequence) {
  return Append(journal::UndoneLine(sequence));
}

Status JournalWriter::Undone(const std::vector<int64_t>& sequences) {
  // A megabyte at a time: a million rows' lines are never held at once.
  constexpr size_t kChunk = size_t{1} << 20;
  std::string lines;
  Status status;
  for (int64_t sequence : sequences) {
    lines += journal::UndoneLine(sequence);
    if (lines.size() >= kChunk) {
      if (const Status appended = Append(lines); status.Ok()) status = appended;
      lines.clear();
    }
  }
  if (!lines.empty()) {
    if (const Status appended = Append(lines); status.Ok()) status = appended;
  }
  return status;
}

Status JournalWriter::Stays(const std::vector<std::pair<int64_t, int>>& rows) {
  std::string lines;
  for (const auto& [sequence, error] : rows) lines += journal::StaysLine(sequence, error);
  return lines.empty() ? Status{} : Append(lines);
}

Status JournalWriter::Abandoned(int error) {
  return Append(journal::AbandonedLine(error));
}

Status JournalWriter::Summary(int64_t remaining, int64_t kept, JournalEnd runEnd, int64_t unreadable) {
  return Append(journal::SummaryLine(remaining, kept, runEnd, unreadable));
}

Status JournalWriter::EndUndo(JournalEnd end) {
  if (end == JournalEnd::kNone) return Status{};
  return Append(journal::UndoEndLine(end));
}

Status JournalWriter::Finish(JournalEnd end) {
  if (m_fd < 0) return Status{};
  // A run's end says what it left to undo, last, in the same write.
  Status status = end == JournalEnd::kNone
                      ? WritePending()
                      : Append(journal::RunEndLine(end) +
                               journal::SummaryLine(m_left, static_cast<int64_t>(m_keptLeft.size()), end));
  const Status closed = Close();
  if (status.Ok()) status = closed;
  return status;
}

Status JournalWriter::Append(const std::string& line) {
  if (m_fd < 0) return Status{};
  if (m_resume) {
    // Ends a line a crash may have cut short, then an empty line tells the
    // reader that the line before it may have been cut.
    m_pending += "\n\n";
    m_resume = false;
  }
  if (!m_broken.Ok()) return m_broken;
  if (m_ahead) {
    m_pending += line;
    return WritePending();
  }
  Status written;
  if (!PutMapped(line)) {
    m_pending += line;
    written = WritePending();
  }

  bool wake = false;
  Status flushError;
  {
    std::lock_guard lock(m_mutex);
    if (m_unflushed++ == 0) {
      m_firstUnflushed = std::chrono::steady_clock::now();
      wake = true;
    }
    wake = wake || m_unflushed == kLinesPerFlush;
    if (!m_flushError.Ok() && !m_flushErrorTold) {
      flushError = m_flushError;
      m_flushErrorTold = true;
    }
  }
  if (wake) m_wake.notify_one();
  return written.Ok() ? flushError : written;
}

Status JournalWriter::WritePending() {
  FileSystem& fs = m_services.System();
  if (m_pending.empty()) return Status{};
  if (m_size < 0) {
    // After a failed write, the file's size tells how much of it got there
    // (the journal is appended to by this writer alone): the rest follows,
    // and no line is ever split or doubled.
    struct stat st;
    if (int looked = fs.Fstat(m_fd, st); looked < 0) return Status::FromResult(looked, FsCall::kFstat);
    if (m_sizeBeforePending >= 0) {
      const off_t there =
          std::clamp<off_t>(st.st_size - m_sizeBeforePending, 0, static_cast<off_t>(m_pending.size()));
      m_pending.erase(0, static_cast<size_t>(there));
    }
    m_size = st.st_size;
  }
  while (!m_pending.empty()) {
    const ssize_t written = fs.Write(m_fd, m_pending.data(), m_pending.size());
    if (written <= 0) {
      m_sizeBeforePending = m_size;
      m_size = -1;
      return written < 0 ? Status::FromResult(written, FsCall::kWrite) : Status{EIO, FsCall::kWrite};
    }
    m_pending.erase(0, static_cast<size_t>(written));
    m_size += written;
  }
  m_sizeBeforePending = -1;
  return Status{};
}

bool JournalWriter::MapAhead(size_t room) {
  FileSystem& fs = m_services.System();
  if (m_size < 0 || !m_pending.empty()) return false;
  const size_t length = RoundUpToPage(static_cast<size_t>(m_size) + room);
  void* address = nullptr;
  if (fs.Fallocate(m_fd, m_size, static_cast<off_t>(length) - m_size) < 0 || !MapFile(length, address).Ok()) {
    // The reservation may have grown the file, and lines written after its
    // zero bytes would not follow the last one.
    CutAtLastLine();
    return false;
  }
  m_map = static_cast<char*>(address);
  m_mapLength = length;
  return true;
}

Status JournalWriter::MapFile(size_t length, void*& address) {
  FileSystem& fs = m_services.System();
  // A file open for appending cannot be mapped for writing: the mapping is
  // made through a second, read-write opening of the same file, which then
  // goes; writes, should they be needed again, still append.
  const int mapFd = fs.OpenAt(AT_FDCWD, "/proc/self/fd/" + std::to_string(m_fd), O_RDWR | O_CLOEXEC, 0);
  if (mapFd < 0) return Status::FromResult(mapFd, FsCall::kOpenAt);
  const int mapped = fs.MapShared(mapFd, length, address);
  fs.Close(mapFd);
  return Status::FromResult(mapped, FsCall::kMapShared);
}

bool JournalWriter::PutMapped(const std::string& line) {
  if (m_map == nullptr) return false;
  if (static_cast<size_t>(m_size) + line.size() > m_mapLength) {
    const size_t room = std::max(m_mapLength, line.size() + kFirstRoom);
    Unmap();
    if (!MapAhead(room)) return false;
  }
  std::memcpy(m_map + m_size, line.data(), line.size());
  m_size += static_cast<off_t>(line.size());
  return true;
}

void JournalWriter::Unmap() {
  if (m_map == nullptr) return;
  // An unmap that fails leaves the pages to the process's end; they are the
  // file's all the same.
  m_services.System().Unmap(m_map, m_mapLength);
  m_map = nullptr;
  m_mapLength = 0;
}

Status JournalWriter::CutAtLastLine() {
  const Status cut = Status::FromResult(m_services.System().Ftruncate(m_fd, m_size), FsCall::kFtruncate);
  // Zero bytes stand after the last line: a reader takes them for a line a
  // crash cut short, but nothing may follow them.
  if (!cut.Ok() && m_broken.Ok()) m_broken = cut;
  return cut;
}

void JournalWriter::StartFlusher() {
  m_flusher = std::thread([this] { FlushLoop(); });
}

void JournalWriter::FlushLoop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || m_unflushed > 0; });
    if (m_stopping) return;
    m_wake.wait_until(lock, m_firstUnflushed + kFlushDelay,
                      [this] { return m_stopping || m_unflushed >= kLinesPerFlush; });
    if (m_stopping) return;          // the last flush is the stopper's
    if (m_unflushed == 0) continue;  // the worker flushed them itself
    m_unflushed = 0;
    lock.unlock();
    const int flushed = m_services.System().Fsync(m_fd);
    lock.lock();
    if (flushed < 0 && m_flushError.Ok()) m_flushError = Status::FromResult(flushed, FsCall::kFsync);
  }
}

Status JournalWriter::Close() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  if (m_flusher.joinable()) m_flusher.join();
  FileSystem& fs = m_services.System();
  const bool mapped = m_map != nullptr;
  Unmap();
  const Status cut = mapped ? CutAtLastLine() : Status{};
  // After a plan written ahead, what is left only reports: undo reads the disk.
  Status result = m_ahead ? Status{} : Status::FromResult(fs.Fsync(m_fd), FsCall::kFsync);
  if (result.Ok()) result = cut;
  const Status closed = Status::FromResult(fs.Close(m_fd), FsCall::kClose);
  if (result.Ok()) result = closed;
  m_fd = -1;
  m_finished = true;
  return result;
}

}  // namespace zentabi
