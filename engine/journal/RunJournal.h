// The run journal: what one run did, kept so that it can be taken back.
//
// A direct-move run writes its whole plan ahead: the header and one line per
// row (its name, index folder, and the file as the scan saw it), in one pass,
// made lasting once together with the runs folder before the first file
// moves. While the files move the journal is not touched per file; lines that
// only report (a row that failed, an index folder made, the end) are
// appended and never flushed. Undo reads what happened from the disk: a row
// comes back when its index folder holds that file under its name.
//
// Copy then delete writes a record per row as it goes, for the copy's
// identity and where a replaced file went are known only then: written (not
// flushed) before its file moves, into a shared mapping of the file with
// room reserved ahead, so that the kernel keeps it as a write would without
// a system call per record; the reserved room left unused reads as zero
// bytes until the journal ends. A record whose move then failed is cancelled
// by a later line. A flusher thread makes the records lasting at least every
// 64 records and every 100 ms.
//
// Undo appends its own lines (which rows came back); a line is never
// rewritten. Every line carries its own checksum: a line that does not match
// is damage, except the last one when a crash cut it short.
//
// Here: what a journal holds, and reading it back (any thread). Writing it:
// JournalWriter.h. Its lines, field by field: FORMAT.md.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/FileServices.h"
#include "journal/PlannedRows.h"
#include "keep/KeptFile.h"
#include "naming/IndexStyle.h"

namespace zentabi {

// 2: index folders said once made ("made"), temporary copies, rows that
// stay, summaries. 3: a direct-move run's plan written ahead. 4: a copy's
// kept file said again when another took its place ("kept"). 5: the chosen
// folder's device and inode in the header, the rows that could not be read
// in the summary. 6: the index style a run's plan was named by, when it is
// one of the reading styles; a run in the first character's style writes
// version 5 still, byte for byte, so that older programs undo it. 7: what a
// row did when its name was taken ("clash", "placed", a direct move's
// "kept"), written only by a run where some row keeps both or a direct move
// replaces. Journals of versions 1 to 7 are read.
constexpr int kJournalVersion = 7;

// The version a run in this index style writes; choices: some row's clash
// needs the lines of version 7.
constexpr int JournalVersionFor(IndexStyle style, bool choices = false) {
  if (choices) return 7;
  return IsReadingStyle(style) ? 6 : 5;
}

struct JournalHeader {
  int version = kJournalVersion;
  std::string folder;    // the chosen folder, absolute, as the run's open folder resolves; no "/" at the end
                         // but for "/"
  std::string codePage;  // CodePage::Name()
  int32_t method = 0;    // kMoveDirectly or kCopyThenDelete
  struct timespec started {};
  int32_t rowCount = 0;
  // The chosen folder as the run opened it; 0 in journals before version 5,
  // which do not say.
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  // How the plan's index folders were named; the first character's style in
  // journals before version 6. Undo does not need it: each row says its folder.
  IndexStyle indexStyle = kDefaultIndexStyle;
  // Some row may keep both, or replace where a direct move would leave:
  // version 7.
  bool choices = false;
};

struct JournalRecord {
  int64_t sequence = 0;  // 0, 1, 2... in the order written
  std::string name;
  std::string indexFolder;
  bool createdIndexFolder = false;  // this run made the index folder
  ino_t indexFolderInode = 0;       // the index folder as the run used it (device: placed.device)
  FileIdentity placed;              // the file as it lies in the index folder
  FileIdentity source;              // the file as it lay in the chosen folder (the same file when moved)
  std::optional<KeptFile> kept;     // the destination it replaced
  // Where its name was taken and it kept both: the name the file took in
  // the index folder (empty: its own, or not said).
  std::string placedAs;
};

// What a planned row did where its name was taken, kept apart from the
// plan's rows: few rows have any.
struct PlannedClash {
  std::string placedAs;
  std::optional<KeptFile> kept;
};

enum class JournalEnd : uint8_t { kNone, kFinished, kAborted };  // kNone: never ended (killed)

// An index folder the run made, as it stood once made.
struct MadeFolder {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  // When it was made (statx); zero where the file system keeps no birth
  // time, and in journals before version 5: an inode number used again by a
  // folder made later is told apart by it.
  struct timespec born {};
};

// A temporary copy the run was about to make in an index folder (dev, ino).
struct TemporaryCopy {
  std::string indexFolder;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  // Read back: the copy of the record that followed it, if any (inode 0:
  // none). Once that record was written, the commit may have swapped another
  // file in under the temporary name, which is then not the run's to remove.
  FileIdentity recordPlaced{};
};

// A record as a summary counts it: which one, and whether it has a kept file.
struct TalliedRecord {
  int64_t sequence = 0;
  bool kept = false;
};

// Where a journal is damaged, for the developer and the log: its line (1:
// the first, 2: the header) and what was wrong with it, in English. Damage
// to the opening lines refuses the journal (kDamaged); a line past them is
// only left out.
struct JournalDamage {
  int64_t line = 0;  // 0: not damaged
  std::string reason;
};

// A journal as read back.
struct JournalContents {
  JournalHeader header;
  std::vector<JournalRecord> records;  // records that took effect, in the order written
  PlannedRows planned;                 // a plan written ahead (then no records); row = sequence
  std::unordered_map<int64_t, PlannedClash> plannedClashes;  // by planned row
  int64_t reached = -1;                    // planned rows the run came to before it ended; -1: not said
  std::vector<MadeFolder> made;            // index folders the run made
  std::vector<TemporaryCopy> temporaries;  // temporary copies the run made or was about to
  JournalEnd runEnd = JournalEnd::kNone;
  std::unordered_set<int64_t> undone;  // sequences that undo put back
  // Sequences undo tried and could not put back, with the errno it showed.
  std::unordered_map<int64_t, int> stayed;
  int abandoned =
      0;  // the errno of a folder undo could not reach, or the user gave the run up: nothing is left
  int32_t undoCount = 0;  // undos begun on this journal
  // Rows (or, where a damaged stretch cannot tell, lines) that could not be
  // read: each line has its own checksum, and undo takes back the others.
  int64_t unreadable = 0;
  // The first line past the opening lines that was left out, and why.
  JournalDamage firstLeftOut;
  // Read for a summary, in place of records: the records that took effect,
  // tallied; planned then holds each row's state alone.
  std::vector<TalliedRecord> tallied;

  // The sequences of the rows undo has not yet put back nor given up on,
  // newest first: records not cancelled, or planned rows the run came to
  // and did not say failed.
  std::vector<int64_t> Remaining() const;
  // How many Remaining() gives, without listing them.
  int64_t RemainingCount() const;
  // The record of a sequence Remaining() gave, as undo takes it back: a
  // planned row is a file moved as the scan saw it.
  JournalRecord RecordAt(int64_t sequence) const;
  // Of Remaining(), the rows with a kept file.
  int64_t RemainingKept() const;
  bool Undoable() const;
};

// Why a journal cannot be used.
enum class JournalProblem : uint8_t {
  kNone,
  kUnreadable,  // cannot be opened or read (error says why)
  kForeign,     // not a journal of this program, or not the user's own (owner, kind, open to others)
  kNewer,       // written by a newer version
  kDamaged,     // its opening lines do not match their checksums or cannot be parsed
  kInUse,       // a run or an undo has it open now, in this process or another
};

// Reads the journal at path whole. A line cut short at the very end (a crash
// while writing it) is not damage and is left out; any other line that
// cannot be read is left out and counted (unreadable). Only the opening
// lines refuse the journal. What the file's size cannot hold (a row count,
// a summary's) is never believed.
JournalProblem ReadJournal(const FileServices& services, const std::string& path, JournalContents& out,
                           Status& error, JournalDamage* damage = nullptr);

// Whether ReadJournal would take the journal at path: its opening lines
// read, the rest not (a line past them never refuses it); its header in
// header, when given and taken.
JournalProblem CheckJournal(const FileServices& services, const std::string& path, Status& error,
                            JournalHeader* header = nullptr, JournalDamage* damage = nullptr);

// What the main window's menu needs of a journal, read without keeping its
// records: the header, and how many records are not yet cancelled, undone or
// given up. Its two ends say so when its last line is a summary (a run that
// ended, an undo whose every line was written): a few kilobytes, whatever
// its size. Else it is counted through by the parser ReadJournal reads with,
// keeping of each row only whether it is left and has a kept file: the same
// count a full read gives, in a byte a planned row.
struct JournalSummary {
  JournalHeader header;
  int64_t remaining = 0;
  int64_t kept = 0;  // of those, the ones with a kept file
  JournalEnd runEnd = JournalEnd::kNone;
  int64_t unreadable = 0;  // as the last undo's full read found, when its summary says
};
JournalProblem SummarizeJournal(const FileServices& services, const std::string& path, JournalSummary& out,
                                Status& error);
// Whether the journal's last line is a summary SummarizeJournal takes: a
// few kilobytes read, whatever its size.
bool JournalEndsWithSummary(const FileServices& services, const std::string& path);

}  // namespace zentabi
