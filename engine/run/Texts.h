// The system's own fixed texts, in UTF-8. The log writes them in the active
// code page; the windows show them through Qt.
#pragma once

namespace zentabi::texts {

inline constexpr const char kFolderCreateFailed[] = "フォルダの作成に失敗しました。";
inline constexpr const char kSomeMovesFailed[] = "いくつかのファイルの移動に失敗しました。";
// The failure notice's detail line: the count goes between the two.
inline constexpr const char kFailedCountBefore[] = "失敗したファイル：";
inline constexpr const char kFailedCountAfter[] = " 件";
inline constexpr const char kLogWriteFailed[] = "ログファイルに書き込めませんでした。";

inline constexpr const char kLogName[] = "ファイル名　";
inline constexpr const char kLogFolder[] = "作成したフォルダ名　";
inline constexpr const char kLogMoved[] = "ファイルの移動に成功しました。";
inline constexpr const char kLogDeleteFailed[] = "ファイルの削除に失敗しました。";
inline constexpr const char kLogCopyFailed[] = "ファイルのｺﾋﾟｰに失敗しました。";
inline constexpr const char kLogMoveFailed[] = "ファイルの移動に失敗しました。";

// Undo.
inline constexpr const char kSomeUndoFailed[] = "いくつかのファイルを元に戻せませんでした。";
inline constexpr const char kJournalWriteFailed[] =
    "元に戻すための記録を書き込めませんでした。この整理は元に戻せないことがあります。";
inline constexpr const char kLogPutBack[] = "ファイルを元の場所に戻しました。";
inline constexpr const char kLogNotPutBack[] = "ファイルを元の場所に戻せませんでした。";

}  // namespace zentabi::texts
