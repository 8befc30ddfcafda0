#include "FailureReasons.h"

#include <cerrno>

#include "files/ErrorWords.h"
#include "naming/CodePage.h"

namespace {

using zentabi::FailedStep;
using zentabi::RowFailure;

constexpr uint32_t kPresent = 0x80000000u;
constexpr uint32_t kErrorMask = 0xFFFFu;
constexpr int kStepShift = 16;
// Below the plan marks' bits (PlanMarks.cpp) and without kPresent.
constexpr uint32_t kKeptAside = 1u << 29;

struct Cause {
  int error;
  const char* text;
};

// What each error the run can meet means for the file. The system's own
// messages are English and speak of calls, not of the user's files.
constexpr Cause kCauses[] = {
    {EEXIST, "移動先に同じ名前のファイルが既にあります。"},
    {ENOTEMPTY, "移動先に同じ名前のフォルダが既にあります。"},
    {EACCES, "アクセスが拒否されました。"},
    {EPERM, "この操作は許可されていません。"},
    {EROFS, "読み取り専用のファイルシステムのため変更できません。"},
    {ENOSPC, "ディスクの空き容量が足りません。"},
    {EDQUOT, "ディスクの使用量が上限（クォータ）に達しました。"},
    {ENOENT,
     "ファイルが見つかりません。一覧を作った後に移動、削除または名前の変更がされた可能性があります。"},
    {ENOTDIR, "フォルダであるはずの場所がフォルダではありません。"},
    {ELOOP, "リンクのためたどりません。"},
    {EISDIR, "フォルダのためコピーできません。"},
    {EINVAL, "この種類のファイルは扱えません。"},
    {ENAMETOOLONG, "ファイル名またはパスが長すぎます。"},
    {EIO, "ディスクの読み書き中にエラーが発生しました。"},
    {EBUSY, "ファイルまたはフォルダが使用中です。"},
    {ETXTBSY, "ファイルが使用中です。"},
    {ENOMEM, "メモリが足りません。"},
    {EXDEV, "移動先が別のファイルシステムのため、直接移動できません。"},
    {EFBIG, "ファイルが大きすぎます。"},
    {EMFILE, "開いているファイルが多すぎます。"},
    {ENFILE, "開いているファイルが多すぎます。"},
    {ECANCELED, "処理が中断されました。"},
};

constexpr char kUnknownCause[] = "予期しないエラーが発生しました。";

// The index folder's own failures say what stands in its place.
QString IndexFolderCause(int error) {
  switch (error) {
    case ENOTDIR:
      return QStringLiteral(
          "作成するフォルダと同じ名前のファイルまたはリンクがあるため、移動先にできません。");
    case ELOOP:
      return QStringLiteral("作成するフォルダと同じ名前のリンクがあるため、移動先にできません。");
    case EINVAL:
      return QStringLiteral("「.」や「..」はフォルダ名にできないため、移動しません。");
    default:
      return QStringLiteral("作成するフォルダを用意できませんでした。") + CauseText(error);
  }
}

// Undo's own failures say where the file was left.
QString PutBackCause(int error) {
  switch (error) {
    case ENOENT:
      return QStringLiteral("ファイルが作成したフォルダにもうないため、元に戻せませんでした。");
    case EEXIST:
      return QStringLiteral("元の名前が別のファイルに使われているため、今の場所に残しました。");
    default:
      return QStringLiteral("ファイルを元に戻せませんでした。") + CauseText(error);
  }
}

QString Sentence(RowFailure failure) {
  switch (failure.step) {
    case FailedStep::kFolder:
      return QStringLiteral("選択したフォルダを開けませんでした。") + CauseText(failure.error);
    case FailedStep::kIndexFolder:
      return IndexFolderCause(failure.error);
    case FailedStep::kRunLog:
      return QStringLiteral("実行中のログファイルのため移動しません。");
    case FailedStep::kDelete:
      if (failure.error == EBUSY) {
        return QStringLiteral("コピーの後に元のファイルが変更されたため、元のファイルを残しました。");
      }
      return QStringLiteral("コピーは作成しましたが、元のファイルを削除できませんでした。") +
             CauseText(failure.error);
    case FailedStep::kPutBack:
      return PutBackCause(failure.error);
    case FailedStep::kPutBackChanged:
      return QStringLiteral("整理の後にファイルが変更されたため、今の場所に残しました。");
    case FailedStep::kPutBackKept:
      return QStringLiteral(
                 "ファイルは元に戻しましたが、このファイルが置き換えたファイルを元に戻せませんでした。") +
             (failure.error == ENOENT ? QStringLiteral("置き換えたファイルは、ごみ箱などにもうありません。")
                                      : CauseText(failure.error));
    case FailedStep::kMove:
    case FailedStep::kCopy:
      break;
  }
  return CauseText(failure.error);
}

}  // namespace

QString CauseText(int error) {
  for (const Cause& cause : kCauses) {
    if (cause.error == error) return QString::fromUtf8(cause.text);
  }
  return QString::fromUtf8(kUnknownCause);
}

uint32_t PackFailure(RowFailure failure) {
  return kPresent | (static_cast<uint32_t>(failure.step) << kStepShift) |
         (static_cast<uint32_t>(failure.error) & kErrorMask);
}

RowFailure UnpackFailure(uint32_t data) {
  return RowFailure{static_cast<int>(data & kErrorMask),
                    static_cast<FailedStep>((data & ~kPresent) >> kStepShift)};
}

QString ErrorNumberText(int error) {
  return QStringLiteral("（%1）").arg(QString::fromStdString(zentabi::ErrorWords(error)));
}

uint32_t KeptAsideData() {
  return kKeptAside;
}

bool IsKeptAside(uint32_t data) {
  return data == kKeptAside;
}

QString KeptAsideReason(const std::string& keptAside) {
  return QStringLiteral("置き換えたファイルは、ごみ箱を使えないため「%1」に残しました。")
      .arg(QString::fromStdString(zentabi::ActiveCodePage().ToUtf8(keptAside)));
}

QString FailureReason(RowFailure failure) {
  return Sentence(failure) + ErrorNumberText(failure.error);
}
