// Reading the entries that follow a journal's header (FORMAT.md), one line's
// fields at a time, into what the journal holds. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "journal/RunJournal.h"

namespace zentabi::journal {

// How much of a journal's rows a read keeps.
enum class RowsKept : uint8_t {
  kWhole,  // every field: what undo takes back
  kTally,  // which rows are left and which have a kept file: what a summary counts
};

// Reads what follows the header. A line that fails its checksum, is of no
// known shape, or does not fit what came before it is left out and counted;
// the rest are read as if it were not there. A direct move's rows are
// numbered by their place among the plan lines: a damaged stretch among
// them leaves the rows after it numbered from the header's row count
// (rows between two such stretches cannot be, and are lost with them).
class EntryReader {
 public:
  EntryReader(JournalContents& out, uint64_t size, RowsKept rows);

  // The fields of the journal's line numbered line (1: the first).
  void ReadLine(const std::vector<std::string>& fields, size_t bytes, int64_t line);
  // A line that cannot be read, bytes long (its LF not counted), and what
  // was wrong with it.
  void Damaged(size_t bytes, int64_t line, const char* wrong);
  // Drops the cancelled records, keeping the order of the rest, and counts
  // what could not be read.
  void Finish();

 private:
  static constexpr size_t kNoGap = static_cast<size_t>(-1);

  // Takes the line into what the journal holds; else says what was wrong
  // with it (nullptr: taken).
  const char* Read(const std::vector<std::string>& fields);
  bool IsPlannedRow(int64_t row) const;
  // Whether a damaged line now lies among a direct move's plan lines, which
  // follow the header before anything else.
  bool InPlan() const;
  // The plan lines have ended: the rows after a damaged stretch take their
  // numbers from the header's count, when the stretch could have held the
  // rows missing; else they cannot be numbered, and are lost too.
  void ClosePlan();
  // A line naming a record whose line was lost: nothing to do with it.
  bool WasLost(int64_t sequence) const;
  size_t RecordCount() const { return m_out.records.size() + m_out.tallied.size(); }

  JournalContents& m_out;
  const uint64_t m_mostRows;
  const bool m_tally;                           // RowsKept::kTally
  std::unordered_map<int64_t, size_t> m_index;  // sequence -> place in records, while not cancelled
  std::vector<size_t> m_cancelled;
  int64_t m_nextSequence = 0;
  size_t m_temporariesRecorded = 0;  // temporaries before this one have their record
  // Lines that cannot be read: whether the last line was one; sequences
  // lost between records, [from, to), in order; how many of each kind.
  bool m_stretch = false;
  bool m_stretchInPlan = false;
  bool m_gapTold = false;
  std::vector<std::pair<int64_t, int64_t>> m_lost;
  int64_t m_lostRecords = 0;
  int64_t m_lostLines = 0;
  // A damaged stretch among the plan lines: where, how many bytes and
  // stretches, and whether its rows were put in as lost.
  bool m_planOpen = true;
  size_t m_gapAt = kNoGap;
  uint64_t m_gapBytes = 0;
  uint64_t m_gapStretches = 0;
  bool m_lostPlanned = false;
};

}  // namespace zentabi::journal
