// Reading a run journal's entries back. The format (every line kind, its
// fields and version, what is flushed when and what a reader may assume
// after a power cut) is written down in FORMAT.md beside this file: change
// the two together.
#include "journal/JournalEntries.h"

#include <algorithm>
#include <iterator>

#include "journal/JournalLine.h"
#include "plan/MoveMethod.h"

namespace zentabi::journal {

namespace {

// Drops the entries at the places cancelled names, keeping the order of the rest.
template <typename Entry>
void DropCancelled(std::vector<Entry>& entries, const std::vector<size_t>& cancelled) {
  // Finish passes the same places for the records and the tallied entries, of which one list is
  // empty; returning here keeps those places from indexing an empty vector.
  if (cancelled.empty() || entries.empty()) return;
  std::vector<bool> dropped(entries.size());
  for (size_t index : cancelled) dropped[index] = true;
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (dropped[i]) continue;
    // Kept entries move forward over the dropped ones in one pass; the test avoids moving an entry
    // onto itself.
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
}

// What was wrong with an entry line left out, for JournalDamage.
constexpr const char* kFieldsWrong = "its fields do not read as its kind's";
constexpr const char* kNoSuchRow = "a row the plan does not hold";
constexpr const char* kNoSuchRecord = "a record the journal does not hold";

}  // namespace

// The file's size bounds how many rows it can hold, and later checks measure counts read from the
// journal against that bound. A tally keeps row states and short record entries in place of the
// full ones.
EntryReader::EntryReader(JournalContents& out, uint64_t size, RowsKept rows)
    : m_out(out), m_mostRows(size / kShortestRowLine), m_tally(rows == RowsKept::kTally) {
  if (m_tally) m_out.planned.StatesOnly();
}

void EntryReader::ReadLine(const std::vector<std::string>& fields, size_t bytes, int64_t line) {
  // The plan is closed before the line is read, because lines after it name rows by number and
  // those numbers are right only once the lost rows have been put back in.
  if (m_planOpen && fields[0] != "plan") ClosePlan();
  const bool afterStretch = m_stretch;
  m_stretch = false;
  m_gapTold = false;
  if (const char* wrong = Read(fields); wrong != nullptr) {
    // A line that does not read carries on the stretch before it, so Damaged must see the old flag
    // or it would count a second stretch.
    m_stretch = afterStretch;
    Damaged(bytes, line, wrong);
    return;
  }
  // A record whose sequence jumped told what the stretch before it took;
  // a stretch among the plan lines is told by its rows.
  if (afterStretch && !m_stretchInPlan && !m_gapTold) ++m_lostLines;
}

// Notes a line left out. Neighbouring damaged lines form one stretch. Outside the plan a stretch
// counts as one lost line once it ends; inside the plan its bytes are added up, so that ClosePlan
// can judge how many rows it may have taken.
void EntryReader::Damaged(size_t bytes, int64_t line, const char* wrong) {
  if (m_out.firstLeftOut.line == 0) m_out.firstLeftOut = JournalDamage{line, wrong};
  const bool newStretch = !m_stretch;
  m_stretch = true;
  if (!InPlan()) {
    if (newStretch) m_stretchInPlan = false;
    return;  // counted once the stretch ends
  }
  m_stretchInPlan = true;
  if (m_gapAt == kNoGap) {
    m_gapAt = m_out.planned.Size();
  } else if (newStretch && m_out.planned.Size() > m_gapAt) {
    // Rows between two stretches cannot be numbered.
    m_gapBytes += (m_out.planned.Size() - m_gapAt) * kShortestRowLine;
    // With rows 0 to 4 read, a stretch, two more rows and a second stretch, the gap stays at 5 and
    // the two rows are dropped. Their bytes, at the shortest length, join the gap's, so ClosePlan
    // can count them among the lost.
    m_out.planned.Truncate(m_gapAt);
  }
  // The added byte is the line's end.
  m_gapBytes += bytes + 1;
  if (newStretch) ++m_gapStretches;
}

// Returns null when the line was taken, else what was wrong with it. The checks come before the
// entry is stored, so a refused line leaves the contents as they were. A journal holds either plan
// rows or records, and whether planned is empty decides if a number in a later line means a row or
// a record's sequence.
const char* EntryReader::Read(const std::vector<std::string>& fields) {
  const std::string& kind = fields[0];
  Fields in(fields, 1);
  if (kind == "plan") {
    const std::string_view name = in.TextView();
    const std::string_view indexFolder = in.TextView();
    const FileIdentity identity = in.Identity();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    if (RecordCount() > 0) return "a plan line after a record";
    if (m_out.planned.Empty() && m_out.header.rowCount > 0) {
      // The header's count only as far as the file could hold it.
      m_out.planned.Reserve(std::min<uint64_t>(static_cast<uint64_t>(m_out.header.rowCount), m_mostRows));
    }
    m_out.planned.Add(name, indexFolder, identity);
    return nullptr;
  }
  if (kind == "failed") {
    const auto row = in.Number<int64_t>();
    // The error is read to check the line's shape, and not kept.
    in.Number<int>();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    if (!IsPlannedRow(row)) return kNoSuchRow;
    m_out.planned.SetState(static_cast<size_t>(row), PlannedRows::State::kFailed);
    return nullptr;
  }
  if (kind == "reached") {
    const auto reached = in.Number<int64_t>();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    if (reached < 0 || static_cast<uint64_t>(reached) > m_mostRows)
      return "more rows reached than the file can hold";
    m_out.reached = reached;
    return nullptr;
  }
  if (kind == "record") {
    if (!m_out.planned.Empty()) return "a record in a journal of a plan";
    JournalRecord record;
    record.sequence = in.Number<int64_t>();
    record.name = in.Text();
    record.indexFolder = in.Text();
    record.createdIndexFolder = in.Flag();
    record.indexFolderInode = in.Number<ino_t>();
    record.placed = in.Identity();
    record.source = in.Identity();
    if (!in.AtEnd()) record.kept = in.Kept();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    if (record.sequence < m_nextSequence) return "a record out of sequence";
    // Sequences follow each other: records lost from between two others
    // are counted by the gap, as far as the file could have held them.
    if (record.sequence > m_nextSequence) {
      // With 5 expected and 8 read, the gap is 3: sequences 5 to 7 are noted as lost and 9 is
      // expected next. The noted range leaves out its end.
      const uint64_t gap = static_cast<uint64_t>(record.sequence - m_nextSequence);
      if (gap > m_mostRows) return "a gap in the sequence larger than the file can hold";
      m_lost.emplace_back(m_nextSequence, record.sequence);
      m_lostRecords += static_cast<int64_t>(gap);
      m_gapTold = true;
    }
    m_nextSequence = record.sequence + 1;
    if (m_tally) {
      // The index holds places in tallied here and places in records otherwise. They stay valid
      // while reading because cancelled entries are not taken out before Finish.
      m_index[record.sequence] = m_out.tallied.size();
      m_out.tallied.push_back({record.sequence, record.kept.has_value()});
      return nullptr;
    }
    m_index[record.sequence] = m_out.records.size();
    // The temporary copies said since the last record are this one's: its
    // commit may have swapped another file in under their names.
    for (size_t i = m_temporariesRecorded; i < m_out.temporaries.size(); ++i) {
      m_out.temporaries[i].recordPlaced = record.placed;
    }
    m_temporariesRecorded = m_out.temporaries.size();
    m_out.records.push_back(std::move(record));
    return nullptr;
  }
  if (kind == "kept") {
    const auto sequence = in.Number<int64_t>();
    KeptFile kept = in.Kept();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    if (!m_out.planned.Empty()) {
      if (!IsPlannedRow(sequence)) return kNoSuchRow;
      m_out.plannedClashes[sequence].kept = std::move(kept);
      return nullptr;
    }
    const auto found = m_index.find(sequence);
    // A line about a lost record is passed over without complaint, since the gap has already
    // counted that record.
    if (found == m_index.end()) return WasLost(sequence) ? nullptr : kNoSuchRecord;
    if (m_tally) {
      m_out.tallied[found->second].kept = true;
      return nullptr;
    }
    m_out.records[found->second].kept = std::move(kept);
    return nullptr;
  }
  if (kind == "placed") {
    const auto sequence = in.Number<int64_t>();
    std::string name = in.Text();
    if (!in.Ok() || !in.AtEnd() || !IsEntryName(name)) return kFieldsWrong;
    if (!m_out.planned.Empty()) {
      if (!IsPlannedRow(sequence)) return kNoSuchRow;
      m_out.plannedClashes[sequence].placedAs = std::move(name);
      return nullptr;
    }
    const auto found = m_index.find(sequence);
    if (found == m_index.end()) return WasLost(sequence) ? nullptr : kNoSuchRecord;
    if (!m_tally) m_out.records[found->second].placedAs = std::move(name);
    return nullptr;
  }
  if (kind == "made") {
    MadeFolder made;
    made.name = in.Text();
    made.device = in.Number<dev_t>();
    made.inode = in.Number<ino_t>();
    // The birth time is optional; when given, both of its parts must be there.
    if (!in.AtEnd()) {
      made.born.tv_sec = in.Number<time_t>();
      made.born.tv_nsec = in.Number<long>();
    }
    if (!in.Ok() || !in.AtEnd() || made.born.tv_nsec < 0 || made.born.tv_nsec >= 1000000000)
      return kFieldsWrong;
    if (!m_tally) m_out.made.push_back(std::move(made));
    return nullptr;
  }
  if (kind == "temp") {
    TemporaryCopy temporary;
    temporary.indexFolder = in.Text();
    temporary.device = in.Number<dev_t>();
    temporary.inode = in.Number<ino_t>();
    temporary.name = in.Text();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    if (!m_tally) m_out.temporaries.push_back(std::move(temporary));
    return nullptr;
  }
  if (kind == "folder") {
    in.Text();
    in.Number<time_t>();
    in.Number<long>();
    return in.Ok() && in.AtEnd() ? nullptr : kFieldsWrong;
  }
  if (kind == "cancel") {
    const auto sequence = in.Number<int64_t>();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    auto found = m_index.find(sequence);
    if (found == m_index.end()) return WasLost(sequence) ? nullptr : kNoSuchRecord;
    m_cancelled.push_back(found->second);
    // Later lines naming this sequence find no record, while the entry itself keeps its place
    // until Finish, so the other places in the index do not shift.
    m_index.erase(found);
    return nullptr;
  }
  if (kind == "end") {
    const JournalEnd end = in.End();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    m_out.runEnd = end;
    return nullptr;
  }
  if (kind == "undo") {
    in.Number<time_t>();
    in.Number<long>();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    ++m_out.undoCount;
    return nullptr;
  }
  if (kind == "undone") {
    const auto sequence = in.Number<int64_t>();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    if (!m_out.planned.Empty()) {
      if (!IsPlannedRow(sequence)) return kNoSuchRow;
      m_out.planned.SetState(static_cast<size_t>(sequence), PlannedRows::State::kUndone);
      return nullptr;
    }
    if (!m_index.contains(sequence)) return WasLost(sequence) ? nullptr : kNoSuchRecord;
    m_out.undone.insert(sequence);
    return nullptr;
  }
  if (kind == "stays") {
    const auto sequence = in.Number<int64_t>();
    const int error = in.Number<int>();
    if (!in.Ok() || !in.AtEnd()) return kFieldsWrong;
    if (!m_out.planned.Empty()) {
      if (!IsPlannedRow(sequence)) return kNoSuchRow;
      m_out.planned.SetState(static_cast<size_t>(sequence), PlannedRows::State::kStays);
    } else if (!m_index.contains(sequence)) {
      return WasLost(sequence) ? nullptr : kNoSuchRecord;
    }
    // Rows and records share this map, keyed by row number in a journal of a plan and by sequence
    // otherwise.
    m_out.stayed[sequence] = error;
    return nullptr;
  }
  if (kind == "abandoned") {
    const int error = in.Number<int>();
    if (!in.Ok() || !in.AtEnd() || error <= 0) return kFieldsWrong;
    m_out.abandoned = error;
    return nullptr;
  }
  if (kind == "summary") {
    in.Number<int64_t>();
    in.Number<int64_t>();
    if (!in.AtEnd()) in.Text();
    if (!in.AtEnd()) in.Number<int64_t>();
    return in.Ok() && in.AtEnd() ? nullptr : kFieldsWrong;
  }
  if (kind == "undo-end") {
    // Checked but not stored, so runEnd goes on describing the run and not its undo.
    in.End();
    return in.Ok() && in.AtEnd() ? nullptr : kFieldsWrong;
  }
  return "a line of no kind a journal holds";
}

bool EntryReader::IsPlannedRow(int64_t row) const {
  return row >= 0 && static_cast<uint64_t>(row) < m_out.planned.Size();
}

// To be called after the last line: it closes a plan that no other line followed, counts a stretch
// the journal ended in, and then drops the cancelled entries.
void EntryReader::Finish() {
  if (m_planOpen) ClosePlan();
  if (m_stretch && !m_stretchInPlan) ++m_lostLines;
  m_stretch = false;
  int64_t lostRows = 0;
  if (m_lostPlanned) {
    // Lost rows past the point reached do not count as unreadable: with reached at 3, a lost row 5
    // is left out. A negative value means no such line was read, and all rows are looked at.
    const size_t came = m_out.reached < 0
                            ? m_out.planned.Size()
                            : std::min(m_out.planned.Size(), static_cast<size_t>(m_out.reached));
    for (size_t row = 0; row < came; ++row) {
      if (m_out.planned.StateOf(row) == PlannedRows::State::kLost) ++lostRows;
    }
  }
  m_out.unreadable = lostRows + m_lostRecords + m_lostLines;
  DropCancelled(m_out.records, m_cancelled);
  DropCancelled(m_out.tallied, m_cancelled);
}

// Damage is weighed as lost rows just for direct moves from version 3 on, while the plan is open
// and no record has been read.
bool EntryReader::InPlan() const {
  return m_planOpen && m_out.header.method == kMoveDirectly && m_out.header.version >= 3 &&
         RecordCount() == 0;
}

void EntryReader::ClosePlan() {
  m_planOpen = false;
  if (m_gapAt == kNoGap) return;
  // The gap accounts for this stretch, so clearing the flag keeps ReadLine or Finish from counting
  // it again.
  if (m_stretch && m_stretchInPlan) m_stretch = false;
  const uint64_t have = m_out.planned.Size();
  const uint64_t count = m_out.header.rowCount > 0 ? static_cast<uint64_t>(m_out.header.rowCount) : 0;
  // The most rows the damage can have taken: its bytes over the shortest row line, and one more
  // for each stretch.
  const uint64_t mostLost = m_gapBytes / kShortestRowLine + m_gapStretches;
  if (count > have && count - have <= mostLost) {
    // With 100 rows in the header, 97 read and the gap at 40, three lost rows go in at 40, and the
    // row read as 40 becomes 43, its true number.
    m_out.planned.InsertLost(m_gapAt, static_cast<size_t>(count - have));
    m_lostPlanned = true;
  } else {
    // No row missing (the stretch took other lines), or more than it could hold.
    const uint64_t dropped = count == have ? 0 : have - m_gapAt;
    m_lostLines += static_cast<int64_t>(dropped + m_gapStretches);
    m_out.planned.Truncate(have - dropped);
  }
}

bool EntryReader::WasLost(int64_t sequence) const {
  // The ranges are in rising order and do not overlap, so the last one starting at or before
  // sequence is the only one that can hold it. With 5 to 8 noted, 7 was lost and 8 was not.
  const auto after =
      std::upper_bound(m_lost.begin(), m_lost.end(), sequence,
                       [](int64_t s, const std::pair<int64_t, int64_t>& range) { return s < range.first; });
  return after != m_lost.begin() && sequence < std::prev(after)->second;
}

}  // namespace zentabi::journal
