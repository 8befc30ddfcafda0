// Why a row failed, in the words a user reads beside its Result cell: one
// sentence for the cause and the error number, and where a replaced file
// went that no trash could take. UTF-8; any thread.
#pragma once

#include <string>

#include "naming/CodePage.h"
#include "plan/PlanList.h"

namespace zentabi {

// What an errno means for a file, one sentence without the number.
std::string CauseWords(int error);
// The errno as a reason ends with it, the C library's words and the number
// in brackets: "（許可がありません (13)）".
std::string ErrorNumberWords(int error);

// E.g. "移動先に同じ名前のファイルが既にあります。（ファイルが存在します (17)）".
std::string FailureWords(RowFailure failure);

// A row done whose copy replaced a file no trash could take: where that file
// went, from the chosen folder (keptAside, bytes in codePage).
std::string KeptAsideWords(const std::string& keptAside, const CodePage& codePage);

}  // namespace zentabi
