/*
 * Builds a failed row's message from the step that failed and its errno. The step is looked at
 * first, because one errno can mean different things at different steps; index folder and put-back
 * failures have wording of their own for some errors. What these do not cover falls back to the
 * general table in CauseWords, and FailureWords ends the sentence with the error number.
 */
#include "plan/FailureWords.h"

#include <cerrno>

#include "files/ErrorWords.h"
#include "log/LogTexts.h"
#include "plan/PlanMarkWords.h"

namespace zentabi {

namespace {

struct Cause {
  int error;
  const char* words;
};

// What each error the run can meet means for the file. The system's own
// messages speak of calls, not of the user's files.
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

// Also what an error of 0 gives, as the table has no entry for it.
constexpr char kUnknownCause[] = "予期しないエラーが発生しました。";

// The index folder's own failures say what stands in its place.
std::string IndexFolderCause(int error) {
  // These errors are worded here because the table's sentences would speak of the file being
  // moved. Others keep the table's cause behind a lead-in, so EACCES reads as "folder could not be
  // prepared" and then "access denied".
  switch (error) {
    case ENOTDIR:
      return "作成するフォルダと同じ名前のファイルまたはリンクがあるため、移動先にできません。";
    case ELOOP:
      return "作成するフォルダと同じ名前のリンクがあるため、移動先にできません。";
    case EINVAL:
      return "「.」や「..」はフォルダ名にできないため、移動しません。";
    case EXDEV:
      return "作成するフォルダが別のファイルシステム（マウントポイント）にあるため、直接移動できません。";
    default:
      return "作成するフォルダを用意できませんでした。" + CauseWords(error);
  }
}

// Undo's own failures say where the file was left.
std::string PutBackCause(int error) {
  // EEXIST here means the original name is taken, where the table would speak of the move's
  // destination.
  switch (error) {
    case ENOENT:
      return "ファイルが作成したフォルダにもうないため、元に戻せませんでした。";
    case EEXIST:
      return "元の名前が別のファイルに使われているため、今の場所に残しました。";
    default:
      return "ファイルを元に戻せませんでした。" + CauseWords(error);
  }
}

std::string Sentence(RowFailure failure) {
  switch (failure.step) {
    case FailedStep::kFolder:
      return "選択したフォルダを開けませんでした。" + CauseWords(failure.error);
    case FailedStep::kIndexFolder:
      return IndexFolderCause(failure.error);
    case FailedStep::kIndexFolderNotOwn:
      return kIndexFolderNotOwnWords;
    case FailedStep::kRunLog:
      return "実行中のログファイルのため移動しません。";
    case FailedStep::kDelete:
      // At this step EBUSY stands for a source changed after the copy, not a file in use, so it
      // must be caught before CauseWords sees it.
      if (failure.error == EBUSY)
        return "コピーの後に元のファイルが変更されたため、元のファイルを残しました。";
      return "コピーは作成しましたが、元のファイルを削除できませんでした。" + CauseWords(failure.error);
    case FailedStep::kPutBack:
      return PutBackCause(failure.error);
    case FailedStep::kPutBackChanged:
      return "整理の後にファイルが変更されたため、今の場所に残しました。";
    case FailedStep::kPutBackKept:
      // The file itself is back in place at this step; errno concerns the file it had replaced, so
      // ENOENT gets words about that one.
      return "ファイルは元に戻しましたが、このファイルが置き換えたファイルを元に戻せませんでした。" +
             (failure.error == ENOENT ? std::string("置き換えたファイルは、ごみ箱などにもうありません。")
                                      : CauseWords(failure.error));
    case FailedStep::kChanged:
      return "一覧を作った後にファイルが変更されたため、移動しませんでした。"
             "一覧を作り直してから、もう一度実行してください。";
    // A plain move or copy needs no lead-in: the table's sentence is the whole cause.
    case FailedStep::kMove:
    case FailedStep::kCopy:
      break;
  }
  return CauseWords(failure.error);
}

}  // namespace

std::string CauseWords(int error) {
  for (const Cause& cause : kCauses) {
    if (cause.error == error) return cause.words;
  }
  return kUnknownCause;
}

std::string ErrorNumberWords(int error) {
  return "（" + ErrorWords(error) + "）";
}

std::string FailureWords(RowFailure failure) {
  // The number is added whatever the step, even where the sentence ignores errno. A kDelete with
  // EACCES says the copy was made, the original could not be deleted and access was denied, then
  // ends with 13 in brackets.
  return Sentence(failure) + ErrorNumberWords(failure.error);
}

std::string KeptAsideWords(const std::string& keptAside, const CodePage& codePage) {
  // The log's line says the same.
  return texts::kLogKeptAsideBefore + codePage.ToUtf8(keptAside) + texts::kLogKeptAsideAfter;
}

}  // namespace zentabi
