/*
 * Loads the option globals into the dialog's buttons and, on OK, turns the buttons back into
 * globals. One table ties index styles to buttons, and both directions walk it. In between, a
 * click on save log only greys or frees the view log box. After IDOK the main window compares the
 * new style with the one before.
 */
#include "CSettingsDlg.h"

#include <QWidget>

#include "CButton.h"
#include "Resource.h"
#include "SharedState.h"
#include "run/Options.h"

namespace {

struct IndexStyleButton {
  int id;
  zentabi::IndexStyle style;
  const char* description;  // the group's sense and what the button makes, for screen readers
};

// A style without a row here would open with no index button checked.
constexpr IndexStyleButton kIndexStyleButtons[] = {
    {IDC_INDEX_FIRST_CHAR, zentabi::IndexStyle::kFirstCharacter,
     "索引：ファイル名の先頭の文字をそのままフォルダ名にします（既定）"},
    {IDC_INDEX_ROW, zentabi::IndexStyle::kSyllabaryRow,
     "索引：ファイル名の読みで五十音の行（あ行〜わ行）に分けます。英字と数字は先頭の文字で分けます"},
    {IDC_INDEX_KANA, zentabi::IndexStyle::kKana,
     "索引：ファイル名の読みの最初のかな一文字（あ〜ん）で分けます。英字と数字は先頭の文字で分けます"},
};

constexpr char kIndexGroupDescription[] = "作成するフォルダの名前の付け方";

}  // namespace

CSettingsDlg::CSettingsDlg(QWidget* parent) : CDialog(IDD_SETTINGS, parent) {
  MapCommand(IDC_SAVE_LOG, &CSettingsDlg::OnSaveLog);
}

bool CSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckDlgButton(g_nMoveMethod == zentabi::kCopyThenDelete ? IDC_METHOD_COPY_DELETE : IDC_METHOD_MOVE,
                 BST_CHECKED);
  GetDlgItem(IDC_VIEW_LOG)->EnableWindow(false);
  // Only 1 counts as on; any other value leaves view log greyed.
  if (g_bSaveLog == 1) {
    CheckDlgButton(IDC_SAVE_LOG, BST_CHECKED);
    GetDlgItem(IDC_VIEW_LOG)->EnableWindow(true);
  } else {
    CheckDlgButton(IDC_SAVE_LOG, BST_UNCHECKED);
  }
  // Kept even while greyed: the choice comes back with save log.
  if (g_bViewLog == 1) CheckDlgButton(IDC_VIEW_LOG, BST_CHECKED);
  for (const IndexStyleButton& button : kIndexStyleButtons) {
    if (button.style == g_indexStyle) CheckDlgButton(button.id, BST_CHECKED);
    if (QWidget* widget = ControlWidget(button.id))
      widget->setAccessibleDescription(QString::fromUtf8(button.description));
  }
  if (QWidget* group = ControlWidget(IDC_INDEX_GROUP))
    group->setAccessibleDescription(QString::fromUtf8(kIndexGroupDescription));
  return true;
}

void CSettingsDlg::OnSaveLog() {
  GetDlgItem(IDC_VIEW_LOG)->EnableWindow(IsDlgButtonChecked(IDC_SAVE_LOG) == BST_CHECKED);
}

void CSettingsDlg::OnOK() {
  // Moving directly is also the result when neither method button is checked.
  g_nMoveMethod = IsDlgButtonChecked(IDC_METHOD_COPY_DELETE) == BST_CHECKED ? zentabi::kCopyThenDelete
                                                                            : zentabi::kMoveDirectly;
  g_bSaveLog = IsDlgButtonChecked(IDC_SAVE_LOG) == BST_CHECKED ? 1 : 0;
  // Read even while greyed, so this can be 1 while g_bSaveLog is 0.
  g_bViewLog = IsDlgButtonChecked(IDC_VIEW_LOG) == BST_CHECKED ? 1 : 0;
  // With no index button checked, g_indexStyle keeps its value.
  for (const IndexStyleButton& button : kIndexStyleButtons) {
    if (IsDlgButtonChecked(button.id) == BST_CHECKED) g_indexStyle = button.style;
  }
  CDialog::OnOK();
}
