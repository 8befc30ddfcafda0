#include "run/RowsGoing.h"

namespace zentabi {

void RowsGoing::Read(PlanList& list, int32_t rowCount) {
  m_leftOut.clear();
  m_rowCount = rowCount > 0 ? rowCount : 0;
  m_going = m_rowCount;
  for (int32_t row = 0; row < m_rowCount; ++row) {
    if (!list.ReadChoice(row).leftOut) continue;
    if (m_leftOut.empty()) m_leftOut.assign(static_cast<size_t>(m_rowCount), false);
    m_leftOut[static_cast<size_t>(row)] = true;
    --m_going;
  }
}

}  // namespace zentabi
