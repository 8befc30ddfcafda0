// Reading a run journal back, and the lines a writer appends to it. The
// format (every line kind, its fields and version, what is flushed when and
// what a reader may assume after a power cut) is written down in FORMAT.md
// beside this file: change the two together.
#include "journal/RunJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "journal/JournalLines.h"
#include "plan/MoveMethod.h"

namespace zentabi {

namespace {

constexpr std::string_view kMagic = "zentabi-journal";

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool Escaped(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '%';
}

// Builds one line, field by field, and seals it with its checksum.
class Line {
 public:
  // Room for a record with short names: a line is built once per moved file.
  explicit Line(std::string_view kind) {
    m_text.reserve(192);
    m_text += kind;
  }

  Line& Text(std::string_view field) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    m_text += ' ';
    if (field.empty()) m_text += '%';
    for (unsigned char byte : field) {
      if (Escaped(byte)) {
        const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        m_text.append(escape, 3);
      } else {
        m_text += static_cast<char>(byte);
      }
    }
    return *this;
  }
  template <typename Integer>
  Line& Number(Integer value) {
    char digits[24];
    digits[0] = ' ';
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, value).ptr;
    m_text.append(digits, static_cast<size_t>(end - digits));
    return *this;
  }
  Line& Identity(const FileIdentity& identity) {
    return Number(identity.device)
        .Number(identity.inode)
        .Number(identity.size)
        .Number(identity.modified.tv_sec)
        .Number(identity.modified.tv_nsec);
  }
  std::string Sealed() {
    static constexpr char kHex[] = "0123456789abcdef";
    const uint32_t crc = Crc32(m_text);
    char seal[12] = {' ', '#'};
    for (int i = 0; i < 8; ++i) seal[2 + i] = kHex[(crc >> (28 - 4 * i)) & 0xF];
    seal[10] = '\n';
    m_text.append(seal, 11);
    return std::move(m_text);
  }

 private:
  std::string m_text;
};

const char* EndWord(JournalEnd end) {
  return end == JournalEnd::kFinished ? "finished" : "aborted";
}

// The fields of a line whose checksum holds, unescaped; false for any that
// does not (its checksum, an escape, a stray byte).
bool SplitLine(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  constexpr size_t kSeal = 10;  // " #" and eight hex digits
  if (line.size() <= kSeal || line.substr(line.size() - kSeal, 2) != " #") return false;
  uint32_t crc = 0;
  const char* crcEnd = line.data() + line.size();
  auto [end, error] = std::from_chars(crcEnd - 8, crcEnd, crc, 16);
  if (error != std::errc() || end != crcEnd) return false;
  line.remove_suffix(kSeal);
  if (Crc32(line) != crc) return false;

  std::string field;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ') {
      if (field.empty()) return false;
      fields.push_back(field == "%" ? std::string() : std::move(field));
      field.clear();
      continue;
    }
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte != '%') {
      if (Escaped(byte)) return false;
      field += line[i];
      continue;
    }
    if (i + 1 == line.size() || line[i + 1] == ' ') {
      field = "%";  // the empty field, when it stands alone
      continue;
    }
    unsigned value = 0;
    auto [hexEnd, hexError] =
        std::from_chars(line.data() + i + 1, line.data() + std::min(i + 3, line.size()), value, 16);
    // No name or path holds a NUL: one would cut it short where the kernel reads it.
    if (hexError != std::errc() || hexEnd != line.data() + i + 3 || value == 0) return false;
    field += static_cast<char>(value);
    i += 2;
  }
  return true;
}

// Reads the fields of one entry in order; any that is missing or malformed
// makes the whole entry so.
class Fields {
 public:
  Fields(const std::vector<std::string>& fields, size_t first) : m_fields(fields), m_next(first) {}

  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_next == m_fields.size(); }

  std::string Text() {
    if (m_next >= m_fields.size()) {
      m_ok = false;
      return {};
    }
    return m_fields[m_next++];
  }
  template <typename Integer>
  Integer Number() {
    const std::string field = Text();
    Integer value{};
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) m_ok = false;
    return value;
  }
  bool Flag() {
    const std::string field = Text();
    if (field != "0" && field != "1") m_ok = false;
    return field == "1";
  }
  FileIdentity Identity() {
    FileIdentity identity;
    identity.device = Number<dev_t>();
    identity.inode = Number<ino_t>();
    identity.size = Number<off_t>();
    identity.modified.tv_sec = Number<time_t>();
    identity.modified.tv_nsec = Number<long>();
    // What no stat gives is no file's.
    if (identity.size < 0 || identity.modified.tv_nsec < 0 || identity.modified.tv_nsec >= 1000000000)
      m_ok = false;
    return identity;
  }
  KeptFile Kept() {
    KeptFile kept;
    kept.folder = Text();
    kept.name = Text();
    kept.infoPath = Text();
    kept.identity = Identity();
    kept.moved = Flag();
    return kept;
  }
  JournalEnd End() {
    const std::string field = Text();
    if (field == "finished") return JournalEnd::kFinished;
    if (field != "aborted") m_ok = false;
    return JournalEnd::kAborted;
  }

 private:
  const std::vector<std::string>& m_fields;
  size_t m_next;
  bool m_ok = true;
};

// The shortest line a row can take ("plan a b 0 0 0 0 0 #01234567" and its
// LF): a journal of size bytes holds no more rows than size over this, and a
// count it gives beyond that is not believed.
constexpr uint64_t kShortestRowLine = 29;

// Reads what follows the header. A line that fails its checksum, is of no
// known shape, or does not fit what came before it is left out and counted;
// the rest are read as if it were not there. A direct move's rows are
// numbered by their place among the plan lines: a damaged stretch among
// them leaves the rows after it numbered from the header's row count
// (rows between two such stretches cannot be, and are lost with them).
class EntryReader {
 public:
  EntryReader(JournalContents& out, uint64_t size) : m_out(out), m_mostRows(size / kShortestRowLine) {}

  void Take(const std::vector<std::string>& fields, size_t bytes) {
    if (m_planOpen && fields[0] != "plan") ClosePlan();
    const bool afterStretch = m_stretch;
    m_stretch = false;
    m_gapTold = false;
    if (!Read(fields)) {
      m_stretch = afterStretch;
      Damaged(bytes);
      return;
    }
    // A record whose sequence jumped told what the stretch before it took;
    // a stretch among the plan lines is told by its rows.
    if (afterStretch && !m_stretchInPlan && !m_gapTold) ++m_lostLines;
  }

  // A line that cannot be read, bytes long (its LF not counted).
  void Damaged(size_t bytes) {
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
      m_out.planned.Truncate(m_gapAt);
    }
    m_gapBytes += bytes + 1;
    if (newStretch) ++m_gapStretches;
  }

  bool Read(const std::vector<std::string>& fields) {
    const std::string& kind = fields[0];
    Fields in(fields, 1);
    if (kind == "plan") {
      const std::string name = in.Text();
      const std::string indexFolder = in.Text();
      const FileIdentity identity = in.Identity();
      if (!in.Ok() || !in.AtEnd() || !m_out.records.empty()) return false;
      if (m_out.planned.Empty() && m_out.header.rowCount > 0) {
        // The header's count only as far as the file could hold it.
        m_out.planned.Reserve(std::min<uint64_t>(static_cast<uint64_t>(m_out.header.rowCount), m_mostRows));
      }
      m_out.planned.Add(name, indexFolder, identity);
      return true;
    }
    if (kind == "failed") {
      const auto row = in.Number<int64_t>();
      in.Number<int>();
      if (!in.Ok() || !in.AtEnd() || !IsPlannedRow(row)) return false;
      m_out.planned.SetState(static_cast<size_t>(row), PlannedRows::State::kFailed);
      return true;
    }
    if (kind == "reached") {
      const auto reached = in.Number<int64_t>();
      if (!in.Ok() || !in.AtEnd() || reached < 0 || static_cast<uint64_t>(reached) > m_mostRows) return false;
      m_out.reached = reached;
      return true;
    }
    if (kind == "record") {
      if (!m_out.planned.Empty()) return false;
      JournalRecord record;
      record.sequence = in.Number<int64_t>();
      record.name = in.Text();
      record.indexFolder = in.Text();
      record.createdIndexFolder = in.Flag();
      record.indexFolderInode = in.Number<ino_t>();
      record.placed = in.Identity();
      record.source = in.Identity();
      if (!in.AtEnd()) record.kept = in.Kept();
      if (!in.Ok() || !in.AtEnd() || record.sequence < m_nextSequence) return false;
      // Sequences follow each other: records lost from between two others
      // are counted by the gap, as far as the file could have held them.
      if (record.sequence > m_nextSequence) {
        const uint64_t gap = static_cast<uint64_t>(record.sequence - m_nextSequence);
        if (gap > m_mostRows) return false;
        m_lost.emplace_back(m_nextSequence, record.sequence);
        m_lostRecords += static_cast<int64_t>(gap);
        m_gapTold = true;
      }
      m_nextSequence = record.sequence + 1;
      m_index[record.sequence] = m_out.records.size();
      // The temporary copies said since the last record are this one's: its
      // commit may have swapped another file in under their names.
      for (size_t i = m_temporariesRecorded; i < m_out.temporaries.size(); ++i) {
        m_out.temporaries[i].recordPlaced = record.placed;
      }
      m_temporariesRecorded = m_out.temporaries.size();
      m_out.records.push_back(std::move(record));
      return true;
    }
    if (kind == "kept") {
      const auto sequence = in.Number<int64_t>();
      KeptFile kept = in.Kept();
      if (!in.Ok() || !in.AtEnd()) return false;
      const auto found = m_index.find(sequence);
      if (found == m_index.end()) return WasLost(sequence);
      m_out.records[found->second].kept = std::move(kept);
      return true;
    }
    if (kind == "made") {
      MadeFolder made;
      made.name = in.Text();
      made.device = in.Number<dev_t>();
      made.inode = in.Number<ino_t>();
      if (!in.AtEnd()) {
        made.born.tv_sec = in.Number<time_t>();
        made.born.tv_nsec = in.Number<long>();
      }
      if (!in.Ok() || !in.AtEnd() || made.born.tv_nsec < 0 || made.born.tv_nsec >= 1000000000) return false;
      m_out.made.push_back(std::move(made));
      return true;
    }
    if (kind == "temp") {
      TemporaryCopy temporary;
      temporary.indexFolder = in.Text();
      temporary.device = in.Number<dev_t>();
      temporary.inode = in.Number<ino_t>();
      temporary.name = in.Text();
      if (!in.Ok() || !in.AtEnd()) return false;
      m_out.temporaries.push_back(std::move(temporary));
      return true;
    }
    if (kind == "folder") {
      in.Text();
      in.Number<time_t>();
      in.Number<long>();
      return in.Ok() && in.AtEnd();
    }
    if (kind == "cancel") {
      const auto sequence = in.Number<int64_t>();
      if (!in.Ok() || !in.AtEnd()) return false;
      auto found = m_index.find(sequence);
      if (found == m_index.end()) return WasLost(sequence);
      m_cancelled.push_back(found->second);
      m_index.erase(found);
      return true;
    }
    if (kind == "end") {
      const JournalEnd end = in.End();
      if (!in.Ok() || !in.AtEnd()) return false;
      m_out.runEnd = end;
      return true;
    }
    if (kind == "undo") {
      in.Number<time_t>();
      in.Number<long>();
      if (!in.Ok() || !in.AtEnd()) return false;
      ++m_out.undoCount;
      return true;
    }
    if (kind == "undone") {
      const auto sequence = in.Number<int64_t>();
      if (!in.Ok() || !in.AtEnd()) return false;
      if (!m_out.planned.Empty()) {
        if (!IsPlannedRow(sequence)) return false;
        m_out.planned.SetState(static_cast<size_t>(sequence), PlannedRows::State::kUndone);
        return true;
      }
      if (!m_index.contains(sequence)) return WasLost(sequence);
      m_out.undone.insert(sequence);
      return true;
    }
    if (kind == "stays") {
      const auto sequence = in.Number<int64_t>();
      const int error = in.Number<int>();
      if (!in.Ok() || !in.AtEnd()) return false;
      if (!m_out.planned.Empty()) {
        if (!IsPlannedRow(sequence)) return false;
        m_out.planned.SetState(static_cast<size_t>(sequence), PlannedRows::State::kStays);
      } else if (!m_index.contains(sequence)) {
        return WasLost(sequence);
      }
      m_out.stayed[sequence] = error;
      return true;
    }
    if (kind == "abandoned") {
      const int error = in.Number<int>();
      if (!in.Ok() || !in.AtEnd() || error <= 0) return false;
      m_out.abandoned = error;
      return true;
    }
    if (kind == "summary") {
      in.Number<int64_t>();
      in.Number<int64_t>();
      if (!in.AtEnd()) in.Text();
      if (!in.AtEnd()) in.Number<int64_t>();
      return in.Ok() && in.AtEnd();
    }
    if (kind == "undo-end") {
      in.End();
      return in.Ok() && in.AtEnd();
    }
    return false;
  }

  bool IsPlannedRow(int64_t row) const {
    return row >= 0 && static_cast<uint64_t>(row) < m_out.planned.Size();
  }

  // Drops the cancelled records, keeping the order of the rest, and counts
  // what could not be read.
  void Finish() {
    if (m_planOpen) ClosePlan();
    if (m_stretch && !m_stretchInPlan) ++m_lostLines;
    m_stretch = false;
    int64_t lostRows = 0;
    if (m_lostPlanned) {
      const size_t came = m_out.reached < 0
                              ? m_out.planned.Size()
                              : std::min(m_out.planned.Size(), static_cast<size_t>(m_out.reached));
      for (size_t row = 0; row < came; ++row) {
        if (m_out.planned.StateOf(row) == PlannedRows::State::kLost) ++lostRows;
      }
    }
    m_out.unreadable = lostRows + m_lostRecords + m_lostLines;
    if (m_cancelled.empty()) return;
    std::vector<bool> dropped(m_out.records.size());
    for (size_t index : m_cancelled) dropped[index] = true;
    size_t kept = 0;
    for (size_t i = 0; i < m_out.records.size(); ++i) {
      if (dropped[i]) continue;
      if (kept != i) m_out.records[kept] = std::move(m_out.records[i]);
      ++kept;
    }
    m_out.records.resize(kept);
  }

 private:
  static constexpr size_t kNoGap = static_cast<size_t>(-1);

  // Whether a damaged line now lies among a direct move's plan lines, which
  // follow the header before anything else.
  bool InPlan() const {
    return m_planOpen && m_out.header.method == kMoveDirectly && m_out.header.version >= 3 &&
           m_out.records.empty();
  }

  // The plan lines have ended: the rows after a damaged stretch take their
  // numbers from the header's count, when the stretch could have held the
  // rows missing; else they cannot be numbered, and are lost too.
  void ClosePlan() {
    m_planOpen = false;
    if (m_gapAt == kNoGap) return;
    if (m_stretch && m_stretchInPlan) m_stretch = false;
    const uint64_t have = m_out.planned.Size();
    const uint64_t count = m_out.header.rowCount > 0 ? static_cast<uint64_t>(m_out.header.rowCount) : 0;
    const uint64_t mostLost = m_gapBytes / kShortestRowLine + m_gapStretches;
    if (count > have && count - have <= mostLost) {
      m_out.planned.InsertLost(m_gapAt, static_cast<size_t>(count - have));
      m_lostPlanned = true;
    } else {
      // No row missing (the stretch took other lines), or more than it could hold.
      const uint64_t dropped = count == have ? 0 : have - m_gapAt;
      m_lostLines += static_cast<int64_t>(dropped + m_gapStretches);
      m_out.planned.Truncate(have - dropped);
    }
  }

  // A line naming a record whose line was lost: nothing to do with it.
  bool WasLost(int64_t sequence) const {
    const auto after =
        std::upper_bound(m_lost.begin(), m_lost.end(), sequence,
                         [](int64_t s, const std::pair<int64_t, int64_t>& range) { return s < range.first; });
    return after != m_lost.begin() && sequence < std::prev(after)->second;
  }

  JournalContents& m_out;
  const uint64_t m_mostRows;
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

// The first line: what the file is, and which version wrote it.
JournalProblem ReadOpening(std::string_view line, JournalContents& out) {
  const size_t space = line.find(' ');
  if (line.substr(0, space) != kMagic) return JournalProblem::kForeign;
  // A newer version may seal its lines otherwise: its number is read first.
  const std::string_view rest = line.substr(space + 1);
  int version = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), version);
  if (error == std::errc() && version > kJournalVersion) return JournalProblem::kNewer;
  std::vector<std::string> fields;
  if (!SplitLine(line, fields) || fields.size() != 2 || version < 1 ||
      end != rest.data() + fields[1].size()) {
    return JournalProblem::kDamaged;
  }
  out.header.version = version;
  return JournalProblem::kNone;
}

bool ReadHeader(const std::vector<std::string>& fields, JournalHeader& header) {
  if (fields[0] != "header") return false;
  Fields in(fields, 1);
  header.folder = in.Text();
  header.codePage = in.Text();
  header.method = in.Number<int32_t>();
  header.started.tv_sec = in.Number<time_t>();
  header.started.tv_nsec = in.Number<long>();
  header.rowCount = in.Number<int32_t>();
  if (header.version >= 5) {
    header.folderDevice = in.Number<dev_t>();
    header.folderInode = in.Number<ino_t>();
  }
  if (header.version >= 6 && !IndexStyleFromWord(in.Text(), header.indexStyle)) return false;
  return in.Ok() && in.AtEnd() && header.rowCount >= 0 &&
         (header.method == kMoveDirectly || header.method == kCopyThenDelete);
}

// Reads a journal's bytes as they come, line by line, holding no more of
// them than one line: a journal of a million rows is never in memory whole.
// size: the file's, which bounds what its counts may say.
class JournalParser {
 public:
  JournalParser(JournalContents& out, uint64_t size) : m_out(out), m_entries(out, size) {}

  // Whether the opening lines are read: what follows cannot refuse the journal.
  bool Opened() const { return m_haveHeader || m_problem != JournalProblem::kNone; }

  void Take(std::string_view chunk) {
    while (!chunk.empty() && m_problem == JournalProblem::kNone) {
      const size_t end = chunk.find('\n');
      if (end == std::string_view::npos) {
        m_partial.append(chunk);
        return;
      }
      if (m_partial.empty()) {
        WholeLine(chunk.substr(0, end));
      } else {
        m_partial.append(chunk.substr(0, end));
        WholeLine(m_partial);
        m_partial.clear();
      }
      chunk.remove_prefix(end + 1);
    }
  }

  // A last line without its LF is a write cut short; so is an opening line
  // that never got its end (a run killed as it began).
  JournalProblem Finish() {
    if (m_problem != JournalProblem::kNone) return m_problem;
    if (!m_sawLine) {
      const std::string_view start = std::string_view(m_partial).substr(0, kMagic.size());
      return kMagic.starts_with(start) ? JournalProblem::kNone : JournalProblem::kForeign;
    }
    if (m_cutPending) m_entries.Damaged(m_cutBytes);
    m_cutPending = false;
    m_entries.Finish();
    return JournalProblem::kNone;
  }

 private:
  void WholeLine(std::string_view line) {
    if (!m_sawLine) {
      m_sawLine = true;
      m_problem = ReadOpening(line, m_out);
      return;
    }
    if (!m_haveHeader) {
      if (!SplitLine(line, m_fields) || !ReadHeader(m_fields, m_out.header))
        m_problem = JournalProblem::kDamaged;
      m_haveHeader = true;
      return;
    }
    // A line that failed its checksum is a line cut short, and no damage,
    // when an empty line, where a writer took the journal up again, follows it.
    if (m_cutPending) {
      m_cutPending = false;
      if (!line.empty()) m_entries.Damaged(m_cutBytes);
    }
    if (line.empty()) return;
    if (!SplitLine(line, m_fields)) {
      m_cutPending = true;
      m_cutBytes = line.size();
      return;
    }
    m_entries.Take(m_fields, line.size());
  }

  JournalContents& m_out;
  EntryReader m_entries;
  std::vector<std::string> m_fields;
  std::string m_partial;  // the bytes of a line whose LF has not come yet
  bool m_sawLine = false;
  bool m_haveHeader = false;
  bool m_cutPending = false;
  size_t m_cutBytes = 0;
  JournalProblem m_problem = JournalProblem::kNone;
};

JournalProblem ParseJournal(std::string_view text, JournalContents& out) {
  JournalParser parser(out, text.size());
  parser.Take(text);
  return parser.Finish();
}

}  // namespace

namespace journal {

std::string OpeningLines(const JournalHeader& header) {
  const int version = JournalVersionFor(header.indexStyle);
  Line line("header");
  line.Text(header.folder)
      .Text(header.codePage)
      .Number(header.method)
      .Number(header.started.tv_sec)
      .Number(header.started.tv_nsec)
      .Number(header.rowCount)
      .Number(header.folderDevice)
      .Number(header.folderInode);
  if (version >= 6) line.Text(IndexStyleWord(header.indexStyle));
  return Line(kMagic).Number(version).Sealed() + line.Sealed();
}

namespace {

void KeptFields(Line& line, const KeptFile& kept) {
  line.Text(kept.folder)
      .Text(kept.name)
      .Text(kept.infoPath)
      .Identity(kept.identity)
      .Number(kept.moved ? 1 : 0);
}

}  // namespace

std::string RecordLine(const JournalRecord& record) {
  Line line("record");
  line.Number(record.sequence)
      .Text(record.name)
      .Text(record.indexFolder)
      .Number(record.createdIndexFolder ? 1 : 0)
      .Number(record.indexFolderInode)
      .Identity(record.placed)
      .Identity(record.source);
  if (record.kept) KeptFields(line, *record.kept);
  return line.Sealed();
}

std::string KeptLine(int64_t sequence, const KeptFile& kept) {
  Line line("kept");
  line.Number(sequence);
  KeptFields(line, kept);
  return line.Sealed();
}

std::string PlanLine(std::string_view name, std::string_view indexFolder, const FileIdentity& identity) {
  return Line("plan").Text(name).Text(indexFolder).Identity(identity).Sealed();
}

std::string FailedLine(int64_t row, int error) {
  return Line("failed").Number(row).Number(error).Sealed();
}

std::string ReachedLine(int64_t rows) {
  return Line("reached").Number(rows).Sealed();
}

std::string TemporaryLine(const TemporaryCopy& temporary) {
  return Line("temp")
      .Text(temporary.indexFolder)
      .Number(temporary.device)
      .Number(temporary.inode)
      .Text(temporary.name)
      .Sealed();
}

std::string MadeLine(const MadeFolder& made) {
  Line line("made");
  line.Text(made.name).Number(made.device).Number(made.inode);
  if (made.born.tv_sec != 0 || made.born.tv_nsec != 0)
    line.Number(made.born.tv_sec).Number(made.born.tv_nsec);
  return line.Sealed();
}

std::string CancelLine(int64_t sequence) {
  return Line("cancel").Number(sequence).Sealed();
}

std::string RunEndLine(JournalEnd end) {
  return Line("end").Text(EndWord(end)).Sealed();
}

std::string UndoBeginLine(const struct timespec& started) {
  return Line("undo").Number(started.tv_sec).Number(started.tv_nsec).Sealed();
}

std::string UndoneLine(int64_t sequence) {
  return Line("undone").Number(sequence).Sealed();
}

std::string StaysLine(int64_t sequence, int error) {
  return Line("stays").Number(sequence).Number(error).Sealed();
}

std::string AbandonedLine(int error) {
  return Line("abandoned").Number(error).Sealed();
}

std::string SummaryLine(int64_t remaining, int64_t kept, JournalEnd runEnd, int64_t unreadable) {
  Line line("summary");
  line.Number(remaining).Number(kept).Text(runEnd == JournalEnd::kNone ? "none" : EndWord(runEnd));
  if (unreadable > 0) line.Number(unreadable);
  return line.Sealed();
}

std::string UndoEndLine(JournalEnd end) {
  return Line("undo-end").Text(EndWord(end)).Sealed();
}

}  // namespace journal

std::vector<int64_t> JournalContents::Remaining() const {
  std::vector<int64_t> remaining;
  if (abandoned != 0) return remaining;
  if (!planned.Empty()) {
    const size_t came = reached < 0 ? planned.Size() : std::min(planned.Size(), static_cast<size_t>(reached));
    for (size_t row = came; row-- > 0;) {
      if (planned.StateOf(row) == PlannedRows::State::kPlanned)
        remaining.push_back(static_cast<int64_t>(row));
    }
    return remaining;
  }
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (!undone.contains(record->sequence) && !stayed.contains(record->sequence))
      remaining.push_back(record->sequence);
  }
  return remaining;
}

JournalRecord JournalContents::RecordAt(int64_t sequence) const {
  if (!planned.Empty()) {
    JournalRecord record;
    if (sequence < 0 || static_cast<uint64_t>(sequence) >= planned.Size()) return record;
    const auto row = static_cast<size_t>(sequence);
    record.sequence = sequence;
    record.name = planned.Name(row);
    record.indexFolder = planned.IndexFolder(row);
    record.placed = planned.Identity(row);
    record.source = record.placed;
    return record;
  }
  // Written in the order of their sequences; cancelled ones left out.
  const auto found =
      std::lower_bound(records.begin(), records.end(), sequence,
                       [](const JournalRecord& record, int64_t s) { return record.sequence < s; });
  if (found == records.end() || found->sequence != sequence) return JournalRecord{};
  return *found;
}

int64_t JournalContents::RemainingKept() const {
  if (!planned.Empty() || abandoned != 0) return 0;
  int64_t kept = 0;
  for (const JournalRecord& record : records) {
    if (record.kept && !undone.contains(record.sequence) && !stayed.contains(record.sequence)) ++kept;
  }
  return kept;
}

bool JournalContents::Undoable() const {
  return !Remaining().empty();
}

namespace {

// Opens the user's own journal at path for reading: fd and its stat, or the
// problem (error says why).
JournalProblem OpenOwnJournal(FileSystem& fs, const std::string& path, int& fd, struct stat& st, int& error) {
  error = 0;
  // O_NONBLOCK: a FIFO put in a journal's place must not hang the reader.
  fd = fs.OpenAt(AT_FDCWD, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd == -ELOOP) return JournalProblem::kForeign;
  if (fd < 0) {
    error = -fd;
    return JournalProblem::kUnreadable;
  }
  const int looked = fs.Fstat(fd, st);
  if (looked < 0) {
    fs.Close(fd);
    error = -looked;
    return JournalProblem::kUnreadable;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    fs.Close(fd);
    return JournalProblem::kForeign;
  }
  return JournalProblem::kNone;
}

// Opens the user's own journal at path and hands its bytes to take, chunk by
// chunk.
template <typename Take>
JournalProblem ReadChunks(const FileServices& services, const std::string& path, int& error, Take take) {
  FileSystem& fs = services.System();
  int fd = -1;
  struct stat st {};
  if (JournalProblem opened = OpenOwnJournal(fs, path, fd, st, error); opened != JournalProblem::kNone) {
    return opened;
  }
  int result = 0;
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t got = fs.Read(fd, buffer.data(), buffer.size());
    if (got <= 0) {
      result = static_cast<int>(got);
      break;
    }
    take(std::string_view(buffer.data(), static_cast<size_t>(got)), st.st_size);
  }
  fs.Close(fd);
  if (result < 0) {
    error = -result;
    return JournalProblem::kUnreadable;
  }
  return JournalProblem::kNone;
}

// How much of each end of a journal the menu reads: the header's lines at
// the start, the summary at the end, each far shorter.
constexpr size_t kEndBytes = 65536;

// Reads up to size bytes at offset whole; false when the file is shorter.
bool ReadWhole(FileSystem& fs, int fd, std::string& out, size_t size, off_t offset, int& error) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = fs.ReadAt(fd, out.data() + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) error = static_cast<int>(-got);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// The two ends of a journal: its opening lines and, when its last line is a
// summary whose checksum holds, what that summary says is left. False when
// the ends do not say (no summary last: a run or undo that never ended, an
// earlier version's journal), and the journal must be counted through.
bool SummaryAtTheEnd(FileSystem& fs, int fd, const struct stat& st, std::string& opening, JournalSummary& out,
                     int& error) {
  const size_t size = static_cast<size_t>(st.st_size);
  const size_t head = std::min(size, kEndBytes);
  if (!ReadWhole(fs, fd, opening, head, 0, error)) return false;
  size_t openingEnd = 0;
  for (int line = 0; line < 2; ++line) {
    openingEnd = opening.find('\n', openingEnd);
    if (openingEnd == std::string::npos) return false;
    ++openingEnd;
  }
  opening.resize(openingEnd);
  const size_t tailSize = std::min(size, kEndBytes);
  std::string tail;
  if (!ReadWhole(fs, fd, tail, tailSize, static_cast<off_t>(size - tailSize), error)) return false;
  if (tail.empty() || tail.back() != '\n') return false;
  const size_t start = tail.rfind('\n', tail.size() - 2);
  if (start == std::string::npos && tailSize != size) return false;
  const size_t from = start == std::string::npos ? 0 : start + 1;
  const std::string_view last = std::string_view(tail).substr(from, tail.size() - 1 - from);
  std::vector<std::string> fields;
  if (!SplitLine(last, fields) || fields.empty() || fields[0] != "summary") return false;
  Fields in(fields, 1);
  out.remaining = in.Number<int64_t>();
  out.kept = in.Number<int64_t>();
  if (in.AtEnd()) return false;  // version 2: the run's end is not said
  const std::string end = in.Text();
  out.runEnd = end == "finished"  ? JournalEnd::kFinished
               : end == "aborted" ? JournalEnd::kAborted
                                  : JournalEnd::kNone;
  if (!in.AtEnd()) out.unreadable = in.Number<int64_t>();
  // Counts the file could not hold are not believed: it is counted through.
  const int64_t most = static_cast<int64_t>(size / kShortestRowLine);
  return in.Ok() && in.AtEnd() && out.remaining >= 0 && out.kept >= 0 && out.remaining <= most &&
         out.kept <= out.remaining && out.unreadable >= 0 && out.unreadable <= most &&
         (end == "finished" || end == "aborted" || end == "none");
}

}  // namespace

JournalProblem ReadJournal(const FileServices& services, const std::string& path, JournalContents& out,
                           int& error) {
  out = JournalContents{};
  std::optional<JournalParser> parser;
  const JournalProblem read = ReadChunks(services, path, error, [&](std::string_view chunk, off_t size) {
    if (!parser) parser.emplace(out, static_cast<uint64_t>(size));
    parser->Take(chunk);
  });
  if (!parser) parser.emplace(out, 0);
  const JournalProblem problem = read != JournalProblem::kNone ? read : parser->Finish();
  if (problem != JournalProblem::kNone) out = JournalContents{};
  return problem;
}

JournalProblem CheckJournal(const FileServices& services, const std::string& path, int& error,
                            JournalHeader* header) {
  FileSystem& fs = services.System();
  int fd = -1;
  struct stat st {};
  if (JournalProblem opened = OpenOwnJournal(fs, path, fd, st, error); opened != JournalProblem::kNone) {
    return opened;
  }
  // Only the opening lines can refuse a journal: they are read, up to the
  // header's LF, and no further.
  JournalContents counted;
  JournalParser parser(counted, static_cast<uint64_t>(st.st_size));
  std::vector<char> buffer(4096);
  JournalProblem problem = JournalProblem::kNone;
  while (!parser.Opened()) {
    const ssize_t got = fs.Read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      error = static_cast<int>(-got);
      problem = JournalProblem::kUnreadable;
    }
    if (got <= 0) break;
    parser.Take(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  fs.Close(fd);
  if (problem == JournalProblem::kNone) problem = parser.Finish();
  if (header != nullptr && problem == JournalProblem::kNone) *header = counted.header;
  return problem;
}

bool JournalEndsWithSummary(const FileServices& services, const std::string& path) {
  FileSystem& fs = services.System();
  int fd = -1;
  int error = 0;
  struct stat st {};
  if (OpenOwnJournal(fs, path, fd, st, error) != JournalProblem::kNone) return false;
  std::string opening;
  JournalSummary summary;
  const bool summarized = SummaryAtTheEnd(fs, fd, st, opening, summary, error);
  fs.Close(fd);
  return summarized;
}

JournalProblem SummarizeJournal(const FileServices& services, const std::string& path, JournalSummary& out,
                                int& error) {
  out = JournalSummary{};
  {
    FileSystem& fs = services.System();
    int fd = -1;
    struct stat st {};
    if (JournalProblem opened = OpenOwnJournal(fs, path, fd, st, error); opened != JournalProblem::kNone) {
      return opened;
    }
    std::string opening;
    const bool summarized = SummaryAtTheEnd(fs, fd, st, opening, out, error);
    fs.Close(fd);
    if (summarized) {
      JournalContents header;
      const JournalProblem problem = ParseJournal(opening, header);
      if (problem != JournalProblem::kNone) return problem;
      out.header = header.header;
      return JournalProblem::kNone;
    }
    // Counted through below.
    out = JournalSummary{};
    error = 0;
  }
  std::string opening;  // the lines up to the header's, whole
  std::string line;     // the line being read, once past them
  int openingLines = 0;
  int64_t records = 0;
  int64_t gone = 0;
  bool abandoned = false;
  int64_t reached = -1;
  std::unordered_set<std::string> kept;  // sequences of records with a kept file, while left
  const auto sequenceOf = [](std::string_view whole) {
    const size_t from = whole.find(' ') + 1;
    return std::string(whole.substr(from, whole.find(' ', from) - from));
  };
  const auto count = [&](std::string_view whole) {
    if (whole.starts_with("record ") || whole.starts_with("plan ")) ++records;
    // A record names its kept file in nine fields more than its own sixteen.
    if ((whole.starts_with("record ") && std::count(whole.begin(), whole.end(), ' ') > 20) ||
        whole.starts_with("kept "))
      kept.insert(sequenceOf(whole));
    if (whole.starts_with("cancel ") || whole.starts_with("undone ") || whole.starts_with("stays ") ||
        whole.starts_with("failed ")) {
      ++gone;
      if (!whole.starts_with("failed ")) kept.erase(sequenceOf(whole));
    }
    if (whole.starts_with("end finished ")) out.runEnd = JournalEnd::kFinished;
    if (whole.starts_with("end aborted ")) out.runEnd = JournalEnd::kAborted;
    if (whole.starts_with("abandoned ")) abandoned = true;
    // Rows the run never came to: "reached" is written once, at the end.
    if (whole.starts_with("reached ")) {
      int64_t rows = -1;
      const std::string_view digits = whole.substr(8, whole.find(' ', 8) - 8);
      std::from_chars(digits.data(), digits.data() + digits.size(), rows);
      if (rows >= 0) reached = rows;
    }
  };
  const JournalProblem read = ReadChunks(services, path, error, [&](std::string_view chunk, off_t) {
    for (size_t at = 0; at < chunk.size();) {
      const size_t end = chunk.find('\n', at);
      const std::string_view part = chunk.substr(at, end == std::string_view::npos ? end : end - at);
      at = end == std::string_view::npos ? chunk.size() : end + 1;
      if (openingLines < 2) {
        opening.append(part);
        if (end != std::string_view::npos) {
          opening += '\n';
          ++openingLines;
        }
        continue;
      }
      // Only whole lines count: the last one may have been cut short.
      if (end == std::string_view::npos) {
        line.append(part);
      } else if (line.empty()) {
        count(part);
      } else {
        line.append(part);
        count(line);
        line.clear();
      }
    }
  });
  if (read != JournalProblem::kNone) return read;
  JournalContents header;
  const JournalProblem problem = ParseJournal(opening, header);
  if (problem != JournalProblem::kNone) return problem;
  out.header = header.header;
  if (reached >= 0) records = std::min(records, reached);
  out.remaining = abandoned ? 0 : std::max<int64_t>(records - gone, 0);
  out.kept = abandoned ? 0 : static_cast<int64_t>(kept.size());
  return JournalProblem::kNone;
}

}  // namespace zentabi
