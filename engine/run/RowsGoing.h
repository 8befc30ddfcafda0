// Which rows of a run go, as the user chose in the list: read once before
// the journal begins, so that a journal's plan holds only the rows that go,
// numbered among themselves, and its header says whether a row's clash
// choice needs lines of its own. With none left out it is nothing but a
// count. Worker thread.
#pragma once

#include <cstdint>
#include <vector>

#include "plan/PlanList.h"

namespace zentabi {

// Whether a row's clash, resolved, writes lines a journal of rows at their
// defaults never holds.
constexpr bool NeedsJournaling(ClashChoice resolved, bool copyThenDelete) {
  return resolved == ClashChoice::kKeepBoth || (!copyThenDelete && resolved == ClashChoice::kReplace);
}

class RowsGoing {
 public:
  void Read(PlanList& list, int32_t rowCount, bool copyThenDelete);

  bool LeftOut(int32_t row) const { return !m_leftOut.empty() && m_leftOut[static_cast<size_t>(row)]; }
  // The rows that go, and those left out.
  int32_t Count() const { return m_going; }
  int32_t LeftOutCount() const { return m_rowCount - m_going; }
  // Some row that goes has a clash choice the journal must hold (NeedsJournaling).
  bool AnyChoiceJournaled() const { return m_anyChoiceJournaled; }

 private:
  std::vector<bool> m_leftOut;  // by row; empty while none is left out
  int32_t m_rowCount = 0;
  int32_t m_going = 0;
  bool m_anyChoiceJournaled = false;
};

}  // namespace zentabi
