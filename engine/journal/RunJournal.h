// The run journal: what one run did, kept so that it can be taken back. A
// header flushed before the first file moves, then one record per row,
// written (not flushed) before its file moves, so that a run killed at any
// moment leaves a record of every file that moved. A run's records go into a
// shared mapping of the file, room for them reserved ahead: the kernel keeps
// them as a write would, without a system call per record; the reserved room
// left unused reads as zero bytes until the journal ends. a record whose move then
// failed is cancelled by a later line. A flusher thread makes the records
// lasting at least every 64 records and every 100 ms, so the run never waits
// for the disk. Undo appends its own lines (which records came back); a line
// is never rewritten. Every line carries its own checksum: a line that does
// not match is damage, except the last one when a crash cut it short.
//
// JournalWriter: the worker thread only (its flusher is its own). Reading:
// any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "FileServices.h"

namespace zentabi {

constexpr int kJournalVersion = 1;

// The wall-clock time runs, undos and trashed files are stamped with.
struct timespec WallClockNow();
// The coarser clock file systems stamp their changes with: a change made
// after this call is stamped no earlier than it returns.
struct timespec FileClockNow();

// Where a file that a copy replaced was put, so that undo can bring it back:
// a trash's files folder (its .trashinfo in infoPath) or the run's backup
// folder (infoPath empty).
struct KeptFile {
  std::string folder;    // absolute
  std::string name;      // its name there
  std::string infoPath;  // absolute; empty for the backup folder
  FileIdentity identity;
  bool moved = false;  // taken away by rename rather than linked: the name stood empty until the copy took it
};

struct JournalHeader {
  int version = kJournalVersion;
  std::string folder;    // the chosen folder, absolute, as the run's open folder resolves; no "/" at the end
                         // but for "/"
  std::string codePage;  // CodePage::Name()
  int32_t method = 0;    // kMoveDirectly or kCopyThenDelete
  struct timespec started {};
  int32_t rowCount = 0;
};

struct JournalRecord {
  int64_t sequence = 0;  // 0, 1, 2... in the order written
  std::string name;
  std::string indexFolder;
  bool createdIndexFolder = false;  // this run made the index folder
  ino_t indexFolderInode = 0;       // the index folder as the run used it (device: placed.device)
  FileIdentity placed;              // the file as it lies in the index folder
  FileIdentity source;              // the file as it lay in the chosen folder (the same file when moved)
  std::optional<KeptFile> kept;     // copy then delete: the destination it replaced
};

enum class JournalEnd : uint8_t { kNone, kFinished, kAborted };  // kNone: never ended (killed)

// A journal as read back.
// An index folder the run was about to make, written before it tried: a run
// killed after making it, before any record, leaves this alone to say so.
struct FolderIntent {
  std::string name;
  struct timespec notBefore {};  // the file systems' clock just before: a folder made then changed no sooner
};

struct JournalContents {
  JournalHeader header;
  std::vector<JournalRecord> records;  // records that took effect, in the order written
  std::vector<FolderIntent> folders;   // index folders the run may have made
  JournalEnd runEnd = JournalEnd::kNone;
  std::unordered_set<int64_t> undone;  // sequences that undo put back
  int32_t undoCount = 0;               // undos begun on this journal

  // Records not yet put back, newest first.
  std::vector<const JournalRecord*> Remaining() const;
  bool Undoable() const;
};

// Why a journal cannot be used.
enum class JournalProblem : uint8_t {
  kNone,
  kUnreadable,  // cannot be opened or read (error says why)
  kForeign,     // not a journal of this program, or not the user's own (owner, kind, open to others)
  kNewer,       // written by a newer version
  kDamaged,     // a line that does not match its checksum or cannot be parsed
};

// Reads the journal at path whole. A line cut short at the very end (a crash
// while writing it) is not damage and is left out.
JournalProblem ReadJournal(const FileServices& services, const std::string& path, JournalContents& out,
                           int& error);

// What the main window's menu needs of a journal, read without keeping its
// records: the header, and how many records are not yet cancelled or undone,
// counted by the lines' kinds and not checked (ReadJournal checks, before
// undo takes anything back).
struct JournalSummary {
  JournalHeader header;
  int64_t remaining = 0;
};
JournalProblem SummarizeJournal(const FileServices& services, const std::string& path, JournalSummary& out,
                                int& error);

class JournalWriter {
 public:
  explicit JournalWriter(const FileServices& services);
  // Without Finish() no end record is written, as when the program is
  // killed: the flusher stops, what was written is flushed, the file closed.
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Takes the new, empty journal open at fd (owned from here on), writes the
  // header, flushes the file and its folder (open at folderFd, borrowed for
  // this call), and starts the flusher.
  FsStatus Begin(int fd, int folderFd, const JournalHeader& header);
  // Takes a journal already written (open at fd for appending, owned from
  // here on) to append undo's lines, and starts the flusher.
  FsStatus Reopen(int fd);
  // Appends a run's record (its sequence is set here and returned) before
  // its file moves.
  FsStatus Record(JournalRecord& record);
  // The run is about to make an index folder, if it is not there yet.
  FsStatus Folder(const std::string& name);
  // The record's move did not happen after all.
  FsStatus Cancel(int64_t sequence);
  // Undo's lines: an undo begins; a record came back; the undo ended.
  FsStatus BeginUndo(const struct timespec& started);
  FsStatus Undone(int64_t sequence);
  // The same for many records, in one write.
  FsStatus Undone(const std::vector<int64_t>& sequences);
  FsStatus EndUndo(JournalEnd end);
  // The run's end record (none for kNone), then a last flush; closes. Later
  // calls write nothing.
  FsStatus Finish(JournalEnd end);

  // Every call but Begin and Reopen writes nothing and returns success on a
  // writer that is not open. A line whose write fails is kept and written
  // before the next one, so that the journal stays whole when the disk
  // recovers; the flusher's first failure is returned once, by the next call.

  bool IsOpen() const { return m_fd >= 0; }

 private:
  FsStatus Append(const std::string& line);
  // Writes m_pending; 0 or -errno.
  int WritePending();
  // The mapping of the room after m_size; false (writes go on as writes)
  // when the file system cannot reserve or map it.
  bool MapAhead(size_t room);
  int MapFile(size_t length, void*& address);
  // Puts the line into the mapping, growing it as needed; false when the
  // line must be written instead.
  bool PutMapped(const std::string& line);
  void Unmap();
  // Cuts the reserved room off the file; 0 or -errno (the writer is then broken).
  int CutAtLastLine();
  void StartFlusher();
  void FlushLoop();
  // Stops the flusher, flushes and closes; 0 or -errno.
  int Close();

  const FileServices& m_services;
  int m_fd = -1;
  int64_t m_nextSequence = 0;
  bool m_finished = false;
  bool m_resume = false;  // the first line after Reopen starts with LF, LF
  std::string m_pending;  // bytes not yet written, whole lines
  char* m_map = nullptr;  // the file's first m_mapLength bytes; lines end at m_size
  size_t m_mapLength = 0;
  int m_broken = 0;                // the file could not be cut back to its last line: nothing more is written
  off_t m_size = -1;               // the file's size after the last write; -1: ask the file
  off_t m_sizeBeforePending = -1;  // where m_pending began when a write failed
  // Shared with the flusher.
  std::mutex m_mutex;
  std::condition_variable m_wake;
  int m_unflushed = 0;
  std::chrono::steady_clock::time_point m_firstUnflushed;
  bool m_stopping = false;
  int m_flushError = 0;  // the flusher's first failure, told by the next call
  bool m_flushErrorTold = false;
  std::thread m_flusher;
};

}  // namespace zentabi
