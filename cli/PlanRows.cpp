/*
 * Keeps a plan's rows packed: each row's texts lie end to end in one block of bytes, and a
 * fixed-size record holds where they start and how long each one is. A row is appended, then given
 * its index folder, then its reading, before the next row comes; the readers work out their
 * offsets from that order. Marks, failures and rows left out lie in side tables found by row
 * number.
 */
#include "PlanRows.h"

#include <algorithm>
#include <stdexcept>

namespace zentabi::cli {

namespace {

// No name or index folder reaches it: a file name ends at 255 bytes.
constexpr size_t kLongestPart = UINT16_MAX;

// Sizes are kept in 16 bits, so a longer part would be cut short and shift where the next is read.
// Callers take the size before adding bytes, so a throw leaves m_bytes as it was.
uint16_t PartSize(const std::string& part) {
  if (part.size() > kLongestPart) throw std::length_error("a name longer than any file name");
  return static_cast<uint16_t>(part.size());
}

}  // namespace

// The clash choice belongs to no row and stays.
void PlanRows::RemoveAllRows() {
  m_bytes.clear();
  m_rows.clear();
  m_identities.clear();
  m_flags.clear();
  m_failed.clear();
  m_leftOut.clear();
  m_leftOutCount = 0;
}

void PlanRows::ExpectRows(int32_t count) {
  m_rows.reserve(static_cast<size_t>(std::max(count, 0)));
}

int32_t PlanRows::AppendRow(const std::string& fileName) {
  Row row;
  // Taken before the name is added: with 10 bytes held, "a.txt" starts at 10 and its index folder
  // at 15.
  row.at = m_bytes.size();
  row.nameSize = PartSize(fileName);
  m_bytes += fileName;
  m_rows.push_back(row);
  return static_cast<int32_t>(m_rows.size() - 1);
}

void PlanRows::SetIndexFolder(int32_t row, const std::string& indexFolder) {
  Row& target = m_rows.at(static_cast<size_t>(row));
  // The scan names a row's index folder right after appending it.
  if (static_cast<size_t>(row) + 1 != m_rows.size() || target.indexSize != 0) {
    throw std::logic_error("an index folder set out of order");
  }
  target.indexSize = PartSize(indexFolder);
  m_bytes += indexFolder;
}

// The index folder must be set first: Reading() skips indexSize bytes, so a folder added later
// would be read out of the reading.
void PlanRows::SetReading(int32_t row, const std::string& reading) {
  Row& target = m_rows.at(static_cast<size_t>(row));
  // The scan tells a row's reading right after its index folder.
  if (static_cast<size_t>(row) + 1 != m_rows.size() || target.readingSize != 0) {
    throw std::logic_error("a reading set out of order");
  }
  target.readingSize = PartSize(reading);
  m_bytes += reading;
}

// Stays sorted by row, since TakePlanFile walks the marks with one forward cursor. With rows 2 and
// 7 marked, 5 goes between them; marking 5 again replaces its flags.
void PlanRows::SetPlanFlags(int32_t row, PlanFlags flags) {
  const auto at = std::lower_bound(m_flags.begin(), m_flags.end(), std::make_pair(row, PlanFlags{0}),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (at != m_flags.end() && at->first == row) {
    at->second = flags;
  } else {
    m_flags.insert(at, {row, flags});
  }
}

void PlanRows::SetIdentity(int32_t row, const FileIdentity& identity) {
  const size_t at = static_cast<size_t>(row);
  if (at >= m_rows.size()) throw std::out_of_range("no such row");
  // The scan tells each row's identity right after appending it.
  if (at == m_identities.size()) {
    if (m_identities.capacity() < m_rows.capacity()) m_identities.reserve(m_rows.capacity());
    m_identities.push_back(ScanIdentityOf(identity));
    return;
  }
  // With 3 identities held, row 5 makes the table 6 long; rows 3 and 4 get default entries.
  if (at > m_identities.size()) m_identities.resize(at + 1);
  m_identities[at] = ScanIdentityOf(identity);
}

bool PlanRows::ReadIdentity(int32_t row, FileIdentity& out) {
  if (row < 0 || static_cast<size_t>(row) >= m_identities.size()) return false;
  const ScanIdentity& identity = m_identities[static_cast<size_t>(row)];
  // Inode 0 is read as no identity told.
  if (identity.inode == 0) return false;
  out = IdentityOf(identity);
  return true;
}

// The view points into m_bytes, so adding a row or a part may leave it dangling.
std::string_view PlanRows::Name(int32_t row) const {
  const Row& r = m_rows.at(static_cast<size_t>(row));
  return std::string_view(m_bytes).substr(r.at, r.nameSize);
}

std::string_view PlanRows::IndexFolder(int32_t row) const {
  const Row& r = m_rows.at(static_cast<size_t>(row));
  return std::string_view(m_bytes).substr(r.at + r.nameSize, r.indexSize);
}

std::string_view PlanRows::Reading(int32_t row) const {
  const Row& r = m_rows.at(static_cast<size_t>(row));
  return std::string_view(m_bytes).substr(r.at + r.nameSize + r.indexSize, r.readingSize);
}

std::string PlanRows::ReadCell(int32_t row, int column) {
  if (column == kColumnName) return std::string(Name(row));
  if (column == kColumnIndexFolder) return std::string(IndexFolder(row));
  if (column == kColumnReading) return std::string(Reading(row));
  // Results are counted by the run and told at the end, not kept per row.
  return {};
}

void PlanRows::SetResult(int32_t row, const std::string& text) {
  (void)row;
  (void)text;
}

void PlanRows::SetKeptAside(int32_t row, const std::string& text, const std::string& keptAside) {
  (void)row;
  (void)text;
  (void)keptAside;
}

RowChoice PlanRows::ReadChoice(int32_t row) {
  RowChoice choice;
  choice.leftOut = LeftOut(row);
  choice.clash = m_clash;
  return choice;
}

void PlanRows::SetFailure(int32_t row, const std::string& text, RowFailure failure) {
  (void)text;
  m_failed.emplace_back(row, failure);
}

void PlanRows::LeaveOut(int32_t row) {
  const size_t at = static_cast<size_t>(row);
  if (at >= m_rows.size()) throw std::out_of_range("no such row");
  // Rows appended later lie past the end until the next call; LeftOut() takes them as going.
  if (m_leftOut.size() < m_rows.size()) m_leftOut.resize(m_rows.size(), false);
  // A plan file's mark and a pattern may both leave the row out; it counts once.
  if (m_leftOut[at]) return;
  m_leftOut[at] = true;
  ++m_leftOutCount;
}

}  // namespace zentabi::cli
