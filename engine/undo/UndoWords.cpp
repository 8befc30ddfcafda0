/*
 * Puts together the Japanese text shown around an undo: the menu tip, the question, the refusal
 * and the words for giving a run up. The public functions share two pieces, RunTimeWords for when
 * a run started and FolderWords for its folder, while ProblemWords gives the refusal its cause.
 * The question has one text for both of its forms: the one taking a whole journal fills a
 * candidate from it and passes that on. Nothing here reads a file or keeps state; the counts and
 * errors come from the caller.
 */
#include "undo/UndoWords.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "log/RunLog.h"
#include "plan/FailureWords.h"
#include "run/Texts.h"

namespace zentabi {

namespace {

// The first three problems have a fixed sentence and ignore error. The rest share the last
// sentence, where the cause comes from error; kInUse and kNone do not get here from
// UndoRefusalWords, which deals with both before the call.
std::string ProblemWords(JournalProblem problem, int error) {
  switch (problem) {
    case JournalProblem::kDamaged:
      return "記録が壊れています。";
    case JournalProblem::kForeign:
      return "この記録はこのプログラムのものではないか、あなた以外のものです。";
    case JournalProblem::kNewer:
      return "この記録はより新しい版の Zentabi で書かれたため、読めません。";
    case JournalProblem::kInUse:
    case JournalProblem::kUnreadable:
    case JournalProblem::kNone:
      break;
  }
  return "記録を読めませんでした。" + CauseWords(error);
}

}  // namespace

std::string RunTimeWords(const struct timespec& started) {
  // Cut to the millisecond, then to the second below, as runs have always
  // been shown: a journal's nanoseconds need not lie within one second.
  const long millis = started.tv_nsec / 1000000;
  // Division cuts toward zero, so a negative remainder takes one second more off. 2500 ms carries
  // 2; -1 ms gives 0 - 1 = -1, the second before; -1000 ms gives -1 with no remainder and stays
  // -1.
  const long carried = millis / 1000 - (millis % 1000 < 0 ? 1 : 0);
  time_t seconds = 0;
  // A start too large for time_t, or one localtime_r cannot convert below, gives an empty text,
  // and the sentences around it then show no time.
  if (__builtin_add_overflow(started.tv_sec, carried, &seconds)) return {};
  // localtime_r alone may keep a zone read before TZ changed.
  tzset();
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  // Four digits at least, and no year 0: the year before 1 is -1.
  const long long year = local.tm_year + 1900LL;
  char text[64];
  // Width 5 leaves room for the minus sign: year 0 is shown as -0001, year 33 as 0033.
  std::snprintf(text, sizeof text, "%0*lld/%02d/%02d %02d:%02d:%02d", year > 0 ? 4 : 5,
                year > 0 ? year : year - 1, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
  return text;
}

std::string FolderWords(const JournalHeader& header, const CodePage& active) {
  // Control bytes are never part of a character in either code page.
  const std::string folder = EscapeControlBytes(header.folder);
  // The active page is used when the run recorded the same one. Otherwise 932 is decoded as such,
  // and whatever other name the header holds is read as UTF-8.
  if (header.codePage == active.Name()) return active.ToUtf8(folder);
  const std::unique_ptr<CodePage> named = header.codePage == "932" ? MakeCodePage932() : MakeCodePageUtf8();
  return named->ToUtf8(folder);
}

std::string GiveUpQuestionWords() {
  return "この整理をあきらめますか？\nあきらめると、この整理は二度と元に戻せなくなり、"
         "これより前の整理を元に戻せるようになります。ファイルは何も変更しません。";
}

std::string GivenUpWords() {
  return "この整理をあきらめました。ファイルは何も変更していません。";
}

std::string UnreadableWords(int64_t rows) {
  return "記録のうち " + std::to_string(rows) + " 件は壊れていて読めないため、元に戻せません。";
}

// The order of the tests matters: the header and counts are used only once the candidate has a
// path and no problem.
std::string UndoCommandTipWords(const UndoCandidate& candidate, const CodePage& active) {
  if (candidate.path.empty()) return "元に戻せる整理はありません。";
  if (candidate.problem == JournalProblem::kInUse) {
    return "最後の整理は、別の Zentabi が使っているため今は元に戻せません。";
  }
  if (candidate.problem != JournalProblem::kNone)
    return "最後の整理の記録を使えません。選ぶと理由を表示します。";
  const JournalHeader& header = candidate.contents.header;
  std::string tip = RunTimeWords(header.started) + " に「" + FolderWords(header, active) + "」で整理した " +
                    std::to_string(candidate.remaining) + " 件のファイルを元に戻します。";
  if (candidate.unreadable > 0) tip += UnreadableWords(candidate.unreadable);
  return tip;
}

std::string UndoQuestionWords(const UndoCandidate& candidate, const CodePage& active) {
  const JournalContents& journal = candidate.contents;
  std::string text = "次の整理を元に戻しますか？\n";
  text += "フォルダ：" + FolderWords(journal.header, active) + "\n";
  text += "元に戻すファイル：" + std::to_string(candidate.remaining) + " 件\n";
  text += "整理した日時：" + RunTimeWords(journal.header.started);
  if (journal.runEnd == JournalEnd::kAborted) text += "（中断した整理）";
  if (journal.runEnd == JournalEnd::kNone) text += "（途中で終わった整理）";
  text += "\nごみ箱などから戻す、置き換えられたファイル：" + std::to_string(candidate.kept) + " 件";
  if (candidate.unreadable > 0) text += "\n" + UnreadableWords(candidate.unreadable);
  return text;
}

// Sets just the fields the question reads; path and problem keep their defaults.
std::string UndoQuestionWords(const JournalContents& journal, const CodePage& active) {
  UndoCandidate candidate;
  candidate.contents.header = journal.header;
  candidate.contents.runEnd = journal.runEnd;
  candidate.remaining = static_cast<int64_t>(journal.Remaining().size());
  candidate.kept = journal.RemainingKept();
  candidate.unreadable = journal.unreadable;
  return UndoQuestionWords(candidate, active);
}

std::string UndoRefusalWords(const std::string& path, JournalProblem problem, const Status& error,
                             const Status& folderError, const JournalContents& journal,
                             const CodePage& active) {
  std::string text;
  // Tested first, so a folder that is busy gives this text even when the journal has a problem of
  // its own.
  if (problem == JournalProblem::kInUse || folderError.Errno() == EBUSY) {
    // Not for good: once the other one is done, undo takes it.
    text = texts::kUndoInUse;
  } else if (problem != JournalProblem::kNone) {
    text = "この整理は元に戻せません。" + ProblemWords(problem, error.Errno());
  } else {
    // Not for good either: the folder may come back (a disk plugged in again).
    text = "この整理は今は元に戻せません。";
    if (folderError.Errno() == ENOENT) {
      text += "整理したフォルダ「" + FolderWords(journal.header, active) + "」がもうありません。";
    } else if (folderError.Errno() == ESTALE) {
      text +=
          "「" + FolderWords(journal.header, active) +
          "」は、整理したときのフォルダではありません（名前が変わったか、別のものに置き換わっています）。";
    } else {
      text += "整理したフォルダ「" + FolderWords(journal.header, active) + "」を開けませんでした。" +
              CauseWords(folderError.Errno());
    }
    text += "\nフォルダが元の場所に戻れば、元に戻せます。";
  }
  text += "\n記録：" + active.ToUtf8(path) + "\nファイルは何も変更していません。";
  return text;
}

}  // namespace zentabi
