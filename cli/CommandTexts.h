// What the command line alone says, in UTF-8 (Console writes it in the
// locale's code page). What it shares with the windows comes from the
// engine's texts (run/Texts.h and the words of plan/ and undo/).
#pragma once

namespace zentabi::cli::texts {

// The question's last line, answered on the terminal; anything but y or yes is no.
inline constexpr const char kYesNo[] = " [y/N] ";
inline constexpr const char kStartUndo[] = "この整理を元に戻しますか？";
inline constexpr const char kNotStarted[] = "何も移動しませんでした。";
// --undo refused for the folder away: how to give the run up; --give-up when
// the newest run's folder is there.
inline constexpr const char kGiveUpTip[] =
    "この整理をあきらめて、これより前の整理を元に戻せるようにするには --undo --give-up を使ってください。";
inline constexpr const char kNothingToGiveUp[] =
    "最後の整理のフォルダはあるため、あきらめずに元に戻せます。何もあきらめていません。";
inline constexpr const char kNoTerminal[] =
    "確認する端末がないため、開始しません。確認せずに行うには --yes を付けてください。";

inline constexpr const char kNotAFolder[] = "フォルダを開けません：";
inline constexpr const char kNothingToMove[] = "移動するファイルはありません。";

// The plan's count: the number goes between the two.
inline constexpr const char kFilesBefore[] = "ファイル：";
inline constexpr const char kCountAfter[] = " 件";
// Beside the plan's marks (--on-clash=both): the count goes after it.
inline constexpr const char kKeepsBoth[] = "名前に番号を付けて移動するファイル：";

// --plan FILE: why the plan is refused, row by row, then the last line.
inline constexpr const char kPlanUnreadable[] = "計画ファイルを読めません：";
inline constexpr const char kPlanMalformed[] =
    "計画ファイルの形式が --list -z の出力（名前・フォルダ・印の 3 つの欄、読みのある索引では 4 つ、"
    "それぞれ NUL で終わる）と合いません。";
inline constexpr const char kPlanNotAName[] = "一つのファイルの名前ではありません。";
inline constexpr const char kPlanTwice[] = "計画ファイルに二度書かれています。";
inline constexpr const char kPlanNotInFolder[] = "このフォルダにないファイルです。";
inline constexpr const char kPlanRefused[] = "計画ファイルに誤りがあるため、何も移動しませんでした。";
// The scan's files the plan leaves out: the count goes between the two.
inline constexpr const char kPlanLeftOutBefore[] = "計画ファイルにないファイル ";
inline constexpr const char kPlanLeftOutAfter[] = " 件は移動しません。";

// The summary line's parts, each "words：N 件", joined by "、".
inline constexpr const char kMoved[] = "移動したファイル：";
inline constexpr const char kNotReached[] = "中断で移動しなかったファイル：";
inline constexpr const char kReplaced[] = "置き換えたファイル：";
inline constexpr const char kReplacedToTrash[] = "ごみ箱へ ";
inline constexpr const char kBack[] = "元に戻したファイル：";
inline constexpr const char kNotBack[] = "元に戻せなかったファイル：";
inline constexpr const char kUndoNotReached[] = "中断で戻さなかったファイル：";
inline constexpr const char kStopped[] = "中断しました。";

// The progress line: done / total, rate, time left.
inline constexpr const char kPerSecond[] = " 件/秒";
inline constexpr const char kTimeLeft[] = "残り ";

}  // namespace zentabi::cli::texts
