// Writes a run journal (RunJournal.h: what it holds): a run's header, its
// plan written ahead or its records, the index folders it made, its end and
// summary; undo's lines appended to a journal already written. One class per
// way of writing (FORMAT.md says what each flushes when), each with the calls
// it allows. The worker thread only; the flusher of a journal with records is
// its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/FileServices.h"
#include "journal/RunJournal.h"

namespace zentabi {

// The writing the three ways share: lines appended whole, a failed write
// taken up again, the flusher, the mapping. Each way of writing below opens
// only the calls it allows.
class JournalWriter {
 public:
  // Without Finish() no end record is written, as when the program is
  // killed: the flusher stops, what was written is flushed, the file closed.
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Every call but the first writes nothing and returns success on a
  // writer that is not open. A line whose write fails is kept and written
  // before the next one, so that the journal stays whole when the disk
  // recovers; the flusher's first failure is returned once, by the next call.
  bool IsOpen() const { return m_fd >= 0; }

 protected:
  enum class WriteMode : uint8_t {
    kPlanAhead,  // a direct move's plan: no flusher, no mapping, no flush after Seal
    kRecords,    // copy then delete: records into a mapping, a flusher
    kAppend,     // undo's lines after a journal already written: a flusher
  };
  JournalWriter(const FileServices& services, WriteMode mode);

  // Takes the new, empty journal open at fd (owned from here on), writes the
  // header, flushes the file and its folder (open at folderFd, borrowed for
  // this call), and starts the flusher.
  Status Begin(int fd, int folderFd, const JournalHeader& header);
  // A direct-move run's journal: takes the new, empty journal open at fd
  // (owned from here on) and the header; Plan() then adds the rows, and
  // Seal() writes what is left of them and flushes the file and its folder
  // (open at folderFd, borrowed) once, before the first file moves. No
  // flusher and no mapping: the lines after the plan are appended and never
  // flushed.
  Status BeginAhead(int fd, const JournalHeader& header);
  Status Plan(std::string_view name, std::string_view indexFolder, const FileIdentity& identity);
  Status Seal(int folderFd);
  // The name a row's file is about to take in its index folder, its own
  // being taken there; before the move.
  Status Placed(int64_t sequence, std::string_view name);
  // A planned row's move is about to replace a file, kept as kept.
  Status PlannedKept(int64_t row, const KeptFile& kept);
  // A planned row that moved, counted for the summary (nothing written).
  void Moved() { ++m_left; }
  // A planned row whose move did not happen.
  Status Failed(int64_t row, int error);
  // How many planned rows the run came to, before Finish.
  Status Reached(int64_t rows);
  // Takes a journal already written (open at fd for appending, owned from
  // here on) to append undo's lines, and starts the flusher.
  Status Reopen(int fd);
  // Appends a run's record (its sequence is set here and returned) before
  // its file moves.
  Status Record(JournalRecord& record);
  // The run made an index folder; before anything goes into it.
  Status Made(const MadeFolder& made);
  // A copy is about to make its temporary file.
  Status Temporary(const TemporaryCopy& temporary);
  // The record's kept file is another one now.
  Status Kept(int64_t sequence, const KeptFile& kept);
  // The record's move did not happen after all.
  Status Cancel(int64_t sequence);
  // Makes every line so far lasting now, on the caller's thread: before
  // anything is done that only these lines can take back (a source deleted).
  Status MakeLasting();
  // Undo's lines: an undo begins; a record came back; the undo ended.
  Status BeginUndo(const struct timespec& started);
  Status Undone(int64_t sequence);
  // The same for many records, in one write.
  Status Undone(const std::vector<int64_t>& sequences);
  // Records undo tried that cannot come back, each with the errno it showed
  // the user, in one write.
  Status Stays(const std::vector<std::pair<int64_t, int>>& rows);
  // Undo could not reach the run's folder (error) and showed the user so:
  // what is left of the run stays where it is.
  Status Abandoned(int error);
  Status EndUndo(JournalEnd end);
  // What is left to undo, and how the run ended, as the last line: undo's,
  // once every line of its own was written.
  // unreadable: the rows the undo could not read from the journal.
  Status Summary(int64_t remaining, int64_t kept, JournalEnd runEnd, int64_t unreadable = 0);
  // The run's end record and its summary (neither for kNone), then a last
  // flush; closes. Later calls write nothing.
  Status Finish(JournalEnd end);

 private:
  // Takes fd (owned from here on) for a writer not yet open; else closes it.
  Status TakeFile(int fd);
  Status Append(const std::string& line);
  // Writes m_pending.
  Status WritePending();
  // The mapping of the room after m_size; false (writes go on as writes)
  // when the file system cannot reserve or map it.
  bool MapAhead(size_t room);
  Status MapFile(size_t length, void*& address);
  // Puts the line into the mapping, growing it as needed; false when the
  // line must be written instead.
  bool PutMapped(const std::string& line);
  void Unmap();
  // Cuts the reserved room off the file; failed, the writer is broken.
  Status CutAtLastLine();
  void StartFlusher();
  void FlushLoop();
  // Stops the flusher, flushes and closes.
  Status Close();

  const FileServices& m_services;
  int m_fd = -1;
  int64_t m_nextSequence = 0;
  // A run's records not cancelled, and of those the ones with a kept file.
  int64_t m_left = 0;
  std::unordered_set<int64_t> m_keptLeft;
  bool m_finished = false;
  bool m_resume = false;  // the first line after Reopen starts with LF, LF
  const bool m_ahead;     // WriteMode::kPlanAhead
  std::string m_pending;  // bytes not yet written, whole lines
  char* m_map = nullptr;  // the file's first m_mapLength bytes; lines end at m_size
  size_t m_mapLength = 0;
  Status m_broken;                 // the file could not be cut back to its last line: nothing more is written
  off_t m_size = -1;               // the file's size after the last write; -1: ask the file
  off_t m_sizeBeforePending = -1;  // where m_pending began when a write failed
  // Shared with the flusher.
  std::mutex m_mutex;
  std::condition_variable m_wake;
  int m_unflushed = 0;
  std::chrono::steady_clock::time_point m_firstUnflushed;
  bool m_stopping = false;
  Status m_flushError;  // the flusher's first failure, told by the next call
  bool m_flushErrorTold = false;
  std::thread m_flusher;
};

// A direct-move run's journal: the plan written ahead and made lasting once,
// then lines that only report, never flushed.
class JournalPlanWriter : public JournalWriter {
 public:
  explicit JournalPlanWriter(const FileServices& services) : JournalWriter(services, WriteMode::kPlanAhead) {}
  using JournalWriter::BeginAhead;
  using JournalWriter::Failed;
  using JournalWriter::Finish;
  using JournalWriter::Made;
  using JournalWriter::MakeLasting;
  using JournalWriter::Moved;
  using JournalWriter::Placed;
  using JournalWriter::Plan;
  using JournalWriter::PlannedKept;
  using JournalWriter::Reached;
  using JournalWriter::Seal;
};

// A copy-then-delete run's journal: a record before each file moves, made
// lasting by the flusher and before a source is deleted.
class JournalRecordWriter : public JournalWriter {
 public:
  explicit JournalRecordWriter(const FileServices& services) : JournalWriter(services, WriteMode::kRecords) {}
  using JournalWriter::Begin;
  using JournalWriter::Cancel;
  using JournalWriter::Finish;
  using JournalWriter::Kept;
  using JournalWriter::Made;
  using JournalWriter::MakeLasting;
  using JournalWriter::Placed;
  using JournalWriter::Record;
  using JournalWriter::Temporary;
};

// Undo's lines (and a summary) appended to a journal a run wrote.
class JournalAppendWriter : public JournalWriter {
 public:
  explicit JournalAppendWriter(const FileServices& services) : JournalWriter(services, WriteMode::kAppend) {}
  using JournalWriter::Abandoned;
  using JournalWriter::BeginUndo;
  using JournalWriter::EndUndo;
  using JournalWriter::Reopen;
  using JournalWriter::Stays;
  using JournalWriter::Summary;
  using JournalWriter::Undone;
  // Flushes and closes; the run's own end stays as it was.
  Status Finish() { return JournalWriter::Finish(JournalEnd::kNone); }
};

}  // namespace zentabi
