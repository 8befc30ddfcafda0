// What a run and an undo tell the user, in UTF-8; the windows show them
// through Qt. The log's own texts are in log/LogTexts.h.
#pragma once

namespace zentabi::texts {

// Before Start: the question, and the folder that is never sorted.
inline constexpr const char kConfirmStart[] = "ファイルの移動を開始しますか？";
inline constexpr const char kRootNotSorted[] = "ルートフォルダ（/）は整理できません。";
// The program's own folders a scan left out: the count goes between the two.
inline constexpr const char kOwnFoldersLeftOutBefore[] = "Zentabi のフォルダ ";
inline constexpr const char kOwnFoldersLeftOutAfter[] = " 件は対象外です。";
// The Result cell of a row the user left out of the run.
inline constexpr const char kLeftOut[] = "対象外";
// The run's end and the start question: the count of rows left out follows.
inline constexpr const char kLeftOutCountBefore[] = "除外したファイル：";
inline constexpr const char kFolderCreateFailed[] = "フォルダの作成に失敗しました。";
inline constexpr const char kSomeMovesFailed[] = "いくつかのファイルの移動に失敗しました。";
// The failure notice's detail line: the count goes between the two.
inline constexpr const char kFailedCountBefore[] = "失敗したファイル：";
inline constexpr const char kFailedCountAfter[] = " 件";
inline constexpr const char kLogWriteFailed[] = "ログファイルに書き込めませんでした。";
// Replaced files no trash could take, kept in the run's backup folder: the
// folder follows, then the count between the two.
inline constexpr const char kKeptAside[] =
    "ごみ箱を使えないため、置き換えられたファイルを次のフォルダに残しました。";
inline constexpr const char kKeptAsideCountBefore[] = "残したファイル：";
inline constexpr const char kKeptAsideCountAfter[] = " 件";
// Another run or undo holds the chosen folder: nothing was done.
inline constexpr const char kFolderInUse[] =
    "このフォルダでは、別の Zentabi "
    "がファイルを整理しているか元に戻しています。終わってから、もう一度お試しください。";
// A home or XDG folder of the environment that is not the running user's
// (root with a user's HOME): the places in the user's own home follow, each
// on a line after its label.
inline constexpr const char kOwnHomeInstead[] =
    "ホームフォルダが実行中のユーザーのものではないため、代わりに次の場所を使います。";
inline constexpr const char kOwnHomeState[] = "記録とログ：";
inline constexpr const char kOwnHomeTrash[] = "ごみ箱：";
// The chosen folder could not be claimed against another run or undo (its
// lock failed for a cause): nothing was done.
inline constexpr const char kFolderNotClaimed[] =
    "このフォルダを、別の Zentabi と同時に使わないように確保できませんでした。何もしていません。";
// Undo.
// A run or another undo holds the journal or the chosen folder: nothing was done.
inline constexpr const char kUndoInUse[] =
    "この整理は今は元に戻せません。別の Zentabi "
    "がこの整理を行っているか元に戻しているか、同じフォルダで作業しています。終わってから、もう一度お試しくだ"
    "さい。";
inline constexpr const char kSomeUndoFailed[] = "いくつかのファイルを元に戻せませんでした。";
// An undo's end when lines of its journal could not be read; the count follows.
inline constexpr const char kUndoUnreadable[] =
    "記録の一部が壊れていたため、その分のファイルは元に戻せませんでした。";
inline constexpr const char kUndoUnreadableCountBefore[] = "読めなかった記録：";
inline constexpr const char kUndoUnreadableCountAfter[] = " 件";
inline constexpr const char kJournalWriteFailed[] =
    "元に戻すための記録を書き込めませんでした。この整理は元に戻せないことがあります。";
// A run whose journal cannot be begun does not start: nothing was moved.
inline constexpr const char kJournalCannotBegin[] =
    "元に戻すための記録を書き込めないため、ファイルを移動しませんでした。";
// Copy then delete whose journal broke mid-run: the rows after it stay.
inline constexpr const char kJournalBrokeRunStopped[] =
    "元に戻すための記録を書き込めなくなったため、残りのファイルは移動せずに止めました。";

}  // namespace zentabi::texts
