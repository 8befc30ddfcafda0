#include "UndoTexts.h"

#include <QDateTime>
#include <cerrno>
#include <memory>

#include "DisplayText.h"
#include "FailureReasons.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "run/Texts.h"

namespace {

using zentabi::JournalContents;
using zentabi::JournalProblem;

constexpr char kTimeFormat[] = "yyyy/MM/dd HH:mm:ss";

// The folder in the code page the run named it in, which need not be today's,
// on one line: a line break or other control byte in a name shows as the log
// writes it (\n, \t, \xNN). Such bytes are never part of a character in
// either code page.
QString FolderShown(const zentabi::JournalHeader& header) {
  const std::string folder = zentabi::EscapeControlBytes(header.folder);
  if (header.codePage == zentabi::ActiveCodePage().Name()) return kit::DisplayText(folder);
  const std::unique_ptr<zentabi::CodePage> codePage =
      zentabi::MakeCodePageForCodeset(header.codePage == "932" ? "CP932" : "UTF-8");
  return QString::fromStdString(codePage->ToUtf8(folder));
}

QString RunTime(const struct timespec& started) {
  const qint64 ms = static_cast<qint64>(started.tv_sec) * 1000 + started.tv_nsec / 1000000;
  return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QString::fromUtf8(kTimeFormat));
}

QString ProblemText(JournalProblem problem, int error) {
  switch (problem) {
    case JournalProblem::kDamaged:
      return QStringLiteral("記録が壊れています。");
    case JournalProblem::kForeign:
      return QStringLiteral("この記録はこのプログラムのものではないか、あなた以外のものです。");
    case JournalProblem::kNewer:
      return QStringLiteral("この記録はより新しい版の Zentabi で書かれたため、読めません。");
    case JournalProblem::kInUse:
    case JournalProblem::kUnreadable:
    case JournalProblem::kNone:
      break;
  }
  return QStringLiteral("記録を読めませんでした。") + CauseText(error);
}

}  // namespace

QString UndoCommandTip(const zentabi::UndoCandidate& candidate) {
  if (candidate.path.empty()) return QStringLiteral("元に戻せる整理はありません。");
  if (candidate.problem == JournalProblem::kInUse) {
    return QStringLiteral("最後の整理は、別の Zentabi が使っているため今は元に戻せません。");
  }
  if (candidate.problem != JournalProblem::kNone) {
    return QStringLiteral("最後の整理の記録を使えません。選ぶと理由を表示します。");
  }
  const JournalContents& journal = candidate.contents;
  return QStringLiteral("%1 に「%2」で整理した %3 件のファイルを元に戻します。")
      .arg(RunTime(journal.header.started), FolderShown(journal.header))
      .arg(candidate.remaining);
}

QString UndoQuestion(const zentabi::UndoCandidate& candidate) {
  const JournalContents& journal = candidate.contents;
  QString text = QStringLiteral("次の整理を元に戻しますか？\n");
  text += QStringLiteral("フォルダ：%1\n").arg(FolderShown(journal.header));
  text += QStringLiteral("元に戻すファイル：%1 件\n").arg(candidate.remaining);
  text += QStringLiteral("整理した日時：%1").arg(RunTime(journal.header.started));
  if (journal.runEnd == zentabi::JournalEnd::kAborted) text += QStringLiteral("（中断した整理）");
  if (journal.runEnd == zentabi::JournalEnd::kNone) text += QStringLiteral("（途中で終わった整理）");
  text += QStringLiteral("\nごみ箱などから戻す、置き換えられたファイル：%1 件").arg(candidate.kept);
  return text;
}

QString UndoQuestion(const JournalContents& journal) {
  zentabi::UndoCandidate candidate;
  candidate.contents.header = journal.header;
  candidate.contents.runEnd = journal.runEnd;
  candidate.remaining = static_cast<int64_t>(journal.Remaining().size());
  candidate.kept = journal.RemainingKept();
  return UndoQuestion(candidate);
}

QString UndoRefusal(const std::string& path, JournalProblem problem, int error, int folderError,
                    const JournalContents& journal) {
  QString text;
  if (problem == JournalProblem::kInUse || folderError == EBUSY) {
    // Not for good: once the other one is done, undo takes it.
    text = QString::fromUtf8(zentabi::texts::kUndoInUse);
  } else {
    text = QStringLiteral("この整理は元に戻せません。");
    if (problem != JournalProblem::kNone) {
      text += ProblemText(problem, error);
    } else if (folderError == ENOENT) {
      text += QStringLiteral("整理したフォルダ「%1」がもうありません。").arg(FolderShown(journal.header));
    } else {
      text += QStringLiteral("整理したフォルダ「%1」を開けませんでした。").arg(FolderShown(journal.header)) +
              CauseText(folderError);
    }
  }
  text += QStringLiteral("\n記録：%1\nファイルは何も変更していません。").arg(kit::DisplayText(path));
  return text;
}
