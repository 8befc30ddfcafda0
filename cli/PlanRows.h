// The plan as the command line holds it: every row's name, index folder and
// (in a reading index style) reading in one block of bytes, the file as the scan saw it, and only the rows
// that have something to say (a mark, a failure, a file kept aside) kept
// apart, so that a million rows cost little more than their names. Rows are
// appended in order and never removed one by one. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/FileServices.h"
#include "files/LargeBlocks.h"
#include "plan/PlanList.h"

namespace zentabi::cli {

// The mark --list gives a row left out; a plan file that keeps it keeps the row out.
inline constexpr std::string_view kExcludedWord = "excluded";

class PlanRows : public PlanList {
 public:
  void RemoveAllRows() override;
  int32_t AppendRow(const std::string& fileName) override;
  void SetIndexFolder(int32_t row, const std::string& indexFolder) override;
  void SetReading(int32_t row, const std::string& reading) override;
  void EnableStart() override {}
  void SetPlanFlags(int32_t row, PlanFlags flags) override;
  void ExpectRows(int32_t count) override;
  void SetIdentity(int32_t row, const FileIdentity& identity) override;

  std::string ReadCell(int32_t row, int column) override;
  void SetResult(int32_t row, const std::string& text) override;
  bool ReadIdentity(int32_t row, FileIdentity& out) override;
  void SetKeptAside(int32_t row, const std::string& text, const std::string& keptAside) override;
  void SetFailure(int32_t row, const std::string& text, RowFailure failure) override;
  RowChoice ReadChoice(int32_t row) override;

  // The row will not go: --exclude or --only said so.
  void LeaveOut(int32_t row);
  bool LeftOut(int32_t row) const {
    return static_cast<size_t>(row) < m_leftOut.size() && m_leftOut[static_cast<size_t>(row)];
  }
  int32_t LeftOutCount() const { return m_leftOutCount; }
  // What every row does where its name is taken (--on-clash).
  void ChooseClash(ClashChoice clash) { m_clash = clash; }
  ClashChoice Clash() const { return m_clash; }

  int32_t Count() const { return static_cast<int32_t>(m_rows.size()); }
  std::string_view Name(int32_t row) const;
  std::string_view IndexFolder(int32_t row) const;
  // Empty where the scan told none (the first character's style, 「その他」).
  std::string_view Reading(int32_t row) const;
  // The rows with PlanFlag bits, in row order.
  const std::vector<std::pair<int32_t, PlanFlags>>& Flagged() const { return m_flags; }
  // The rows that failed, in the order they were told.
  const std::vector<std::pair<int32_t, RowFailure>>& Failed() const { return m_failed; }

 private:
  struct Row {
    uint64_t at = 0;  // the name, then the index folder, then the reading, in m_bytes
    uint16_t nameSize = 0;
    uint16_t indexSize = 0;
    uint16_t readingSize = 0;
  };
  // The reading's size lies where the row's padding was: a million rows cost
  // no more for it.
  static_assert(sizeof(Row) == 16);

  LargeBytes m_bytes;
  LargeVector<Row> m_rows;
  LargeVector<ScanIdentity> m_identities;  // by row, once one was set
  std::vector<std::pair<int32_t, PlanFlags>> m_flags;
  std::vector<std::pair<int32_t, RowFailure>> m_failed;
  std::vector<bool> m_leftOut;  // by row; empty while none is left out
  int32_t m_leftOutCount = 0;
  ClashChoice m_clash = ClashChoice::kMethodDefault;
};

}  // namespace zentabi::cli
