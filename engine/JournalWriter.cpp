#include "RunJournal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "JournalLines.h"

namespace zentabi {

namespace {

constexpr int kLinesPerFlush = 64;
constexpr auto kFlushDelay = std::chrono::milliseconds(100);

}  // namespace

JournalWriter::JournalWriter(const FileServices& services) : m_services(services) {}

JournalWriter::~JournalWriter() {
  if (m_fd < 0) return;
  // No end record: a writer dropped unfinished stands for a run that never
  // ended. What is still unwritten goes all the same; it tells of moves done.
  WritePending();
  Close();
}

FsStatus JournalWriter::Begin(int fd, int folderFd, const JournalHeader& header) {
  FileSystem& fs = m_services.System();
  if (m_fd >= 0 || m_finished) {
    if (fd >= 0) fs.Close(fd);
    return FsStatus{EINVAL};
  }
  if (fd < 0) return FsStatus{EBADF};
  m_fd = fd;
  m_pending = journal::OpeningLines(header);
  // The header must be lasting before the first file moves: the file's data
  // and its name in the folder both.
  int result = WritePending();
  if (result == 0) result = fs.Fsync(m_fd);
  if (result == 0) result = fs.Fsync(folderFd);
  StartFlusher();
  return FsStatus::FromResult(result);
}

FsStatus JournalWriter::Reopen(int fd) {
  FileSystem& fs = m_services.System();
  if (m_fd >= 0 || m_finished) {
    if (fd >= 0) fs.Close(fd);
    return FsStatus{EINVAL};
  }
  if (fd < 0) return FsStatus{EBADF};
  m_fd = fd;
  m_size = -1;  // learnt before the first write
  m_resume = true;
  StartFlusher();
  return FsStatus{};
}

FsStatus JournalWriter::Record(JournalRecord& record) {
  record.sequence = m_nextSequence++;
  return Append(journal::RecordLine(record));
}

FsStatus JournalWriter::Cancel(int64_t sequence) {
  return Append(journal::CancelLine(sequence));
}

FsStatus JournalWriter::BeginUndo(const struct timespec& started) {
  return Append(journal::UndoBeginLine(started));
}

FsStatus JournalWriter::Undone(int64_t sequence) {
  return Append(journal::UndoneLine(sequence));
}

FsStatus JournalWriter::EndUndo(JournalEnd end) {
  if (end == JournalEnd::kNone) return FsStatus{};
  return Append(journal::UndoEndLine(end));
}

FsStatus JournalWriter::Finish(JournalEnd end) {
  if (m_fd < 0) return FsStatus{};
  FsStatus status =
      end == JournalEnd::kNone ? FsStatus::FromResult(WritePending()) : Append(journal::RunEndLine(end));
  const int closed = Close();
  if (status.Ok()) status = FsStatus::FromResult(closed);
  return status;
}

FsStatus JournalWriter::Append(const std::string& line) {
  if (m_fd < 0) return FsStatus{};
  if (m_resume) {
    // Ends a line a crash may have cut short, then an empty line tells the
    // reader that the line before it may have been cut.
    m_pending += "\n\n";
    m_resume = false;
  }
  m_pending += line;
  const int written = WritePending();

  bool wake = false;
  int flushError = 0;
  {
    std::lock_guard lock(m_mutex);
    if (m_unflushed++ == 0) {
      m_firstUnflushed = std::chrono::steady_clock::now();
      wake = true;
    }
    wake = wake || m_unflushed == kLinesPerFlush;
    if (m_flushError != 0 && !m_flushErrorTold) {
      flushError = m_flushError;
      m_flushErrorTold = true;
    }
  }
  if (wake) m_wake.notify_one();
  return written < 0 ? FsStatus::FromResult(written) : FsStatus{flushError};
}

int JournalWriter::WritePending() {
  FileSystem& fs = m_services.System();
  if (m_pending.empty()) return 0;
  if (m_size < 0) {
    // After a failed write, the file's size tells how much of it got there
    // (the journal is appended to by this writer alone): the rest follows,
    // and no line is ever split or doubled.
    struct stat st;
    if (int looked = fs.Fstat(m_fd, st); looked < 0) return looked;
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
      return written < 0 ? static_cast<int>(written) : -EIO;
    }
    m_pending.erase(0, static_cast<size_t>(written));
    m_size += written;
  }
  m_sizeBeforePending = -1;
  return 0;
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
    if (m_stopping) return;  // the last flush is the stopper's
    m_unflushed = 0;
    lock.unlock();
    const int flushed = m_services.System().Fsync(m_fd);
    lock.lock();
    if (flushed < 0 && m_flushError == 0) m_flushError = -flushed;
  }
}

int JournalWriter::Close() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  if (m_flusher.joinable()) m_flusher.join();
  FileSystem& fs = m_services.System();
  int result = fs.Fsync(m_fd);
  const int closed = fs.Close(m_fd);
  if (result == 0) result = closed;
  m_fd = -1;
  m_finished = true;
  return result;
}

}  // namespace zentabi
