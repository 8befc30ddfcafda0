// Why a row failed, in the engine's words (plan/FailureWords.h) that the file
// list's tooltip shows and a screen reader speaks. The list keeps a failure
// as its row's data (CListCtrl::SetItemData), packed into one number so that
// rows that did not fail keep nothing.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "plan/PlanList.h"

// Never 0, which is a row without data.
uint32_t PackFailure(zentabi::RowFailure failure);
zentabi::RowFailure UnpackFailure(uint32_t data);

// What an errno means for a file, one sentence without the number.
QString CauseText(int error);
// The errno as a reason ends with it, the C library's words and the number
// in brackets: "（許可がありません (13)）".
QString ErrorNumberText(int error);

// E.g. "移動先に同じ名前のファイルが既にあります。（ファイルが存在します (17)）".
QString FailureReason(zentabi::RowFailure failure);

// A row done whose copy replaced a file no trash could take: where that file
// went, from the chosen folder (bytes in the active code page). Its row keeps
// KeptAsideData, which no failure packs to.
QString KeptAsideReason(const std::string& keptAside);
uint32_t KeptAsideData();
bool IsKeptAside(uint32_t data);
