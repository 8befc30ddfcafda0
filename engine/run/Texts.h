// What a run and an undo tell the user, in UTF-8; the windows show them
// through Qt. The log's own texts are in log/LogTexts.h.
#pragma once

namespace zentabi::texts {

inline constexpr const char kFolderCreateFailed[] = "フォルダの作成に失敗しました。";
inline constexpr const char kSomeMovesFailed[] = "いくつかのファイルの移動に失敗しました。";
// The failure notice's detail line: the count goes between the two.
inline constexpr const char kFailedCountBefore[] = "失敗したファイル：";
inline constexpr const char kFailedCountAfter[] = " 件";
inline constexpr const char kLogWriteFailed[] = "ログファイルに書き込めませんでした。";
// Undo.
inline constexpr const char kSomeUndoFailed[] = "いくつかのファイルを元に戻せませんでした。";
inline constexpr const char kJournalWriteFailed[] =
    "元に戻すための記録を書き込めませんでした。この整理は元に戻せないことがあります。";

}  // namespace zentabi::texts
