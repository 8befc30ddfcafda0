// The log's own fixed texts, in UTF-8: the log writes them in the active
// code page.
#pragma once

namespace zentabi::texts {

inline constexpr const char kLogName[] = "ファイル名　";
inline constexpr const char kLogFolder[] = "作成したフォルダ名　";
inline constexpr const char kLogMoved[] = "ファイルの移動に成功しました。";
inline constexpr const char kLogDeleteFailed[] = "ファイルの削除に失敗しました。";
inline constexpr const char kLogCopyFailed[] = "ファイルのｺﾋﾟｰに失敗しました。";
inline constexpr const char kLogMoveFailed[] = "ファイルの移動に失敗しました。";
// Undo's rows.
inline constexpr const char kLogPutBack[] = "ファイルを元の場所に戻しました。";
inline constexpr const char kLogNotPutBack[] = "ファイルを元の場所に戻せませんでした。";
inline constexpr const char kLogKeptNotPutBack[] =
    "ファイルは元の場所に戻しましたが、このファイルが置き換えたファイルを戻せませんでした。";
// A replaced file no trash could take: where it went, from the chosen folder,
// goes between the two.
inline constexpr const char kLogKeptAsideBefore[] = "置き換えたファイルは、ごみ箱を使えないため「";
inline constexpr const char kLogKeptAsideAfter[] = "」に残しました。";
// A file that kept both: the name it took in its index folder goes between the two.
inline constexpr const char kLogPlacedAsBefore[] = "同じ名前のファイルがあったため「";
inline constexpr const char kLogPlacedAsAfter[] = "」という名前で入れました。";

}  // namespace zentabi::texts
