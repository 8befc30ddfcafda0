/*
 * Walks the list once, counting down from all rows for each one left out.
 */
#include "run/RowsGoing.h"

namespace zentabi {

void RowsGoing::Read(PlanList& list, int32_t rowCount, bool copyThenDelete) {
  m_leftOut.clear();
  m_rowCount = rowCount > 0 ? rowCount : 0;
  m_going = m_rowCount;
  m_anyChoiceJournaled = false;
  for (int32_t row = 0; row < m_rowCount; ++row) {
    const RowChoice choice = list.ReadChoice(row);
    if (!choice.leftOut) {
      m_anyChoiceJournaled = m_anyChoiceJournaled ||
                             NeedsJournaling(ResolvedClash(choice.clash, copyThenDelete), copyThenDelete);
      continue;
    }
    // Sized at the first row left out, so earlier rows read false: with 5 rows and only row 2 out,
    // Count() is 4.
    if (m_leftOut.empty()) m_leftOut.assign(static_cast<size_t>(m_rowCount), false);
    m_leftOut[static_cast<size_t>(row)] = true;
    --m_going;
  }
}

}  // namespace zentabi
