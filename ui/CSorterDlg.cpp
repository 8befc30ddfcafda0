#include "CSorterDlg.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

#include "CAboutDlg.h"
#include "CDataExchange.h"
#include "CFolderBrowser.h"
#include "CMenu.h"
#include "CMoveProgressDlg.h"
#include "CSettingsDlg.h"
#include "DisplayText.h"
#include "FailureReasons.h"
#include "FolderScanner.h"
#include "PlanMarks.h"
#include "Resource.h"
#include "Resources.h"
#include "SharedState.h"
#include "UiThread.h"
#include "UndoTexts.h"
#include "WindowGlobals.h"
#include "journal/JournalStore.h"
#include "log/RunLog.h"
#include "naming/CodePage.h"
#include "plan/FolderScan.h"
#include "plan/RootFolder.h"
#include "run/OwnHomeNotice.h"
#include "run/Texts.h"
#include "undo/UndoOffer.h"
#include "undo/UndoRun.h"

namespace {

constexpr char kSelectFolderTitle[] = "フォルダを選択して下さい。";
constexpr char kConfirmCaption[] = "Zentabi";

// Below a start or undo question: where the journals, the log and the trash
// are when the environment's home is not the user's; nothing otherwise.
QString OwnHomeLines() {
  const std::string notice = zentabi::OwnHomeNoticeFromEnvironment();
  return notice.empty() ? QString() : QStringLiteral("\n\n") + QString::fromUtf8(notice);
}

// What the count says while a scan takes longer than a glance.
constexpr char kReadingFolder[] = "読み込み中...";
constexpr char kReadingFolderDescription[] = "フォルダを読み込んでいます。";
// The count when the scan left the program's own folders out: short beside
// the number, whole in the tooltip and for screen readers.
constexpr char kOwnFoldersLeftOut[] = "%1　（対象外 %2 件）";
// Beside the count while the folder text names a folder but lacks its final
// "/"; the line breaks where the words do, for the eye only.
constexpr char kAddSlashHint[] = "末尾に / を付けると\n一覧します";
// No label stands beside these two in the template.
constexpr char kFolderBoxName[] = "整理するフォルダ";
constexpr char kFileListName[] = "ファイル一覧";
// The list's columns: the design's three, and in a reading index style the
// reading, shown second, beside the name it was read from.
const std::vector<CListCtrl::Column>& ListColumns(bool withReading) {
  static const std::vector<CListCtrl::Column> design{{QStringLiteral("ファイル名"), 130},
                                                     {QStringLiteral("作成するフォルダ"), 110},
                                                     {QStringLiteral("結果"), 130}};
  static const std::vector<CListCtrl::Column> reading = [] {
    std::vector<CListCtrl::Column> columns = design;
    columns.push_back({QStringLiteral("読み"), 90});
    return columns;
  }();
  return withReading ? reading : design;
}
const std::vector<int> kReadingColumnOrder{zentabi::kColumnName, zentabi::kColumnReading,
                                           zentabi::kColumnIndexFolder, zentabi::kColumnResult};
constexpr int kReadingTimer = 1;
// A scan that ends sooner looks as if it had run on the spot.
constexpr int kReadingDelayMs = 200;

}  // namespace

CSorterDlg::CSorterDlg(QWidget* parent)
    : CDialog(IDD_MAIN, parent),
      m_hIcon(kit::LoadIconResource(IDI_MAIN)),
      m_scanner(std::make_unique<FolderScanner>(zentabi::kColumnResult + 1,
                                                [this](PreparedScan& scan) { OnScanDone(scan); })),
      m_unslashed([this] { ShowCount(g_nFileCount); }) {
  MapUpdate(IDC_FOLDER_EDIT, &CSorterDlg::OnChangeFolder);
  MapCommand(IDC_SELECT, &CSorterDlg::OnSelect);
  MapCommand(IDM_SETTINGS, &CSorterDlg::OnSettings);
  MapCommand(IDM_ABOUT, &CSorterDlg::OnAbout);
  MapCommand(IDM_UNDO, &CSorterDlg::OnUndo);
}

CSorterDlg::~CSorterDlg() {
  m_scanner.reset();
  if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

void CSorterDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FILE_LIST, m_fileList);
}

bool CSorterDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  if (CMenu* systemMenu = GetSystemMenu()) {
    const QString aboutMenu = kit::LoadResString(IDS_ABOUT_MENU);
    if (!aboutMenu.isEmpty()) {
      systemMenu->AppendMenu(MF_SEPARATOR);
      systemMenu->AppendMenu(MF_STRING, IDM_SYS_ABOUT, aboutMenu);
    }
  }
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);

  GetDlgItem(IDOK)->EnableWindow(false);
  const std::vector<CListCtrl::Column>& columns = ListColumns(false);
  for (int column = 0; column < static_cast<int>(columns.size()); ++column)
    m_fileList.InsertColumn(column, columns[column].heading, columns[column].width);
  // A failure says why the row failed; until then a mark says what will happen.
  m_fileList.SetRowDescriberByRow([this](int32_t row, uint32_t rowData) {
    const uint32_t failure = FailureOf(rowData);
    if (IsKeptAside(failure)) {
      const auto kept = m_keptAside.find(row);
      return KeptAsideReason(kept == m_keptAside.end() ? std::string() : kept->second);
    }
    if (failure != 0) return FailureReason(UnpackFailure(failure));
    return PlanMarkText(PlanMarkOf(rowData), g_nMoveMethod);
  });
  m_fileList.SetRowDecorator(zentabi::kColumnIndexFolder, [](uint32_t rowData) {
    return PlanMarkIcon(PlanMarkOf(rowData), g_nMoveMethod);
  });

  // The log goes where the process stood when the window opened; an
  // unreadable working directory leaves the text empty.
  if (!m_services.CurrentDirectory(g_szStartDir).Ok()) g_szStartDir.clear();

  g_pMainDlg = this;
  g_bSaveLog = 1;
  g_bViewLog = 1;
  // Runs of an earlier session can still be undone.
  RefreshUndoCommand();
  m_dropTarget.Attach(*this);
  if (auto* bar = findChild<QMenuBar*>()) bar->installEventFilter(this);
  if (auto* box = qobject_cast<QLineEdit*>(ControlWidget(IDC_FOLDER_EDIT))) {
    box->setAccessibleName(QString::fromUtf8(kFolderBoxName));
    m_unslashed.Attach(*box);
  }
  if (QWidget* list = ControlWidget(IDC_FILE_LIST)) list->setAccessibleName(QString::fromUtf8(kFileListName));
  if (auto* count = qobject_cast<QLabel*>(ControlWidget(IDC_FILE_COUNT))) m_countHint.Attach(*count);
  if (!m_startFolder.empty()) PutFolder(m_startFolder);
  return true;
}

void CSorterDlg::ScanFolder() {
  // Until the newest scan ends and says whether it listed anything.
  GetDlgItem(IDOK)->EnableWindow(false);
  if (!m_scanner->IsRunning()) SetTimer(kReadingTimer, kReadingDelayMs, true);
  m_scanner->Start(g_strFolder, zentabi::LogPathFor(g_szStartDir), zentabi::ActiveCodePage(), g_indexStyle);
}

void CSorterDlg::ChangeIndexStyle(zentabi::IndexStyle style) {
  if (style == g_indexStyle) return;
  g_indexStyle = style;
  if (!g_strFolder.empty() && g_strFolder.back() == '/') {
    ScanFolder();
    return;
  }
  // Nothing listed: the columns say at once what a listing will show.
  m_identities.clear();
  m_keptAside.clear();
  PreparedScan empty(zentabi::IsReadingStyle(style) ? zentabi::kColumnReading + 1
                                                    : zentabi::kColumnResult + 1);
  ShowRows(empty.rows);
}

void CSorterDlg::ShowRows(kit::ListRowStore& rows) {
  const bool withReading = rows.ColumnCount() > zentabi::kColumnReading;
  const bool hadReading = m_fileList.GetColumnCount() > zentabi::kColumnReading;
  m_fileList.ReplaceAllItems(rows, ListColumns(withReading));
  if (withReading && !hadReading) m_fileList.SetColumnOrderArray(kReadingColumnOrder);
}

bool CSorterDlg::IsScanning() const {
  return m_scanner != nullptr && m_scanner->IsRunning();
}

void CSorterDlg::SetScanFileSystem(zentabi::FileSystem& fs) {
  m_scanner->SetFileSystem(fs);
  m_unslashed.SetFileSystem(fs);
}

void CSorterDlg::OnScanDone(PreparedScan& scan) {
  EndReadingNotice();
  ShowRows(scan.rows);
  m_identities.swap(scan.identities);
  m_keptAside.clear();
  g_nFileCount = scan.count < 0 ? 0 : scan.count;
  // The newest scan alone decides: a folder that lists nothing has nothing to start.
  GetDlgItem(IDOK)->EnableWindow(scan.startEnabled && scan.count > 0);
  ShowCount(g_nFileCount, scan.ownFoldersLeftOut);
}

void CSorterDlg::ShowCount(int32_t count, int32_t ownFoldersLeftOut) {
  QString text = QString::number(count);
  QString description;
  if (ownFoldersLeftOut > 0) {
    text = QString::fromUtf8(kOwnFoldersLeftOut).arg(count).arg(ownFoldersLeftOut);
    description = QString::fromUtf8(zentabi::texts::kOwnFoldersLeftOutBefore) +
                  QString::number(ownFoldersLeftOut) +
                  QString::fromUtf8(zentabi::texts::kOwnFoldersLeftOutAfter);
  }
  const QString hint =
      ownFoldersLeftOut == 0 && m_unslashed.NamesFolder() ? QString::fromUtf8(kAddSlashHint) : QString();
  if (!hint.isEmpty()) description = QString(hint).remove(QLatin1Char('\n'));
  SetDlgItemText(IDC_FILE_COUNT, text);
  if (QWidget* label = ControlWidget(IDC_FILE_COUNT)) {
    label->setAccessibleDescription(description);
    label->setToolTip(description);
  }
  m_countHint.Show(hint);
}

void CSorterDlg::CancelScan() {
  if (!IsScanning()) return;
  m_scanner->Cancel();
  EndReadingNotice();
}

// The count's own text is set by whoever ends the scan.
void CSorterDlg::EndReadingNotice() {
  KillTimer(kReadingTimer);
  if (QWidget* count = ControlWidget(IDC_FILE_COUNT)) count->setAccessibleDescription(QString());
}

void CSorterDlg::OnTimer(int id) {
  if (id != kReadingTimer) {
    CDialog::OnTimer(id);
    return;
  }
  if (!m_scanner->IsRunning()) return;
  // The label's new text reaches screen readers as its name; the
  // description says it in a sentence.
  if (QWidget* count = ControlWidget(IDC_FILE_COUNT))
    count->setAccessibleDescription(QString::fromUtf8(kReadingFolderDescription));
  SetDlgItemText(IDC_FILE_COUNT, QString::fromUtf8(kReadingFolder));
}

void CSorterDlg::OnDestroy() {
  // The window's controls are gone: no scan or look may end into them.
  CancelScan();
  m_unslashed.LookUpFolderText({});
  CDialog::OnDestroy();
}

void CSorterDlg::OnChangeFolder() {
  // Where the text is unchanged its bytes stay: a picked name need not come
  // back from its display form, which may stand for other bytes or none.
  const QString text = GetDlgItemText(IDC_FOLDER_EDIT);
  g_strFolder = kit::BytesOfEditedText(m_folderBytes, m_folderShown, text);
  m_folderBytes = g_strFolder;
  m_folderShown = text;
  g_nFileCount = 0;
  m_unslashed.LookUpFolderText(g_strFolder);
  if (!g_strFolder.empty() && g_strFolder.back() == '/') {
    // The hint goes at once (it stood beside a count of 0); the count follows
    // when the scan ends.
    if (m_countHint.IsShown()) ShowCount(g_nFileCount);
    ScanFolder();
    return;
  }
  CancelScan();
  RemoveAllRows();
  GetDlgItem(IDOK)->EnableWindow(false);
  ShowCount(g_nFileCount);
}

void CSorterDlg::OnSelect() {
  CFolderBrowser browser(this);
  browser.SetInitialFolder(g_strFolder);
  std::string path;
  if (browser.BrowseForFolder(QString::fromUtf8(kSelectFolderTitle), path)) {
    if (path.empty() || path.back() != '/') path += '/';
    g_strFolder = path;
  }
  // Replaces the whole text; the update runs even when the text is the same,
  // and keeps these bytes for it.
  m_folderBytes = g_strFolder;
  m_folderShown = kit::DisplayText(g_strFolder);
  SetDlgItemText(IDC_FOLDER_EDIT, m_folderShown);
}

void CSorterDlg::PutFolder(const std::string& folder) {
  g_strFolder = folder;
  m_folderBytes = folder;
  m_folderShown = kit::DisplayText(folder);
  SetDlgItemText(IDC_FOLDER_EDIT, m_folderShown);
}

void CSorterDlg::OnOK() {
  // Enter reaches here while Start waits for the scan too.
  if (m_scanner->IsRunning()) return;
  if (zentabi::IsRootFolder(m_services, g_strFolder)) {
    MessageBox(QString::fromUtf8(zentabi::texts::kRootNotSorted), QString::fromUtf8(kConfirmCaption), MB_OK);
    return;
  }
  QString text = QString::fromUtf8(zentabi::texts::kConfirmStart);
  bool asksNo = false;
  const QString counts = PlanCountLine(m_fileList.RowsWithData(), g_nMoveMethod, asksNo);
  if (!counts.isEmpty()) text += QLatin1Char('\n') + counts;
  text += OwnHomeLines();
  const int answer = MessageBox(text, QString::fromUtf8(kConfirmCaption),
                                MB_YESNO | (asksNo ? MB_DEFBUTTON2 : MB_DEFBUTTON1));
  if (answer != IDYES) return;
  g_bRunRefused = false;
  RunProgress();
  // The session's end may have closed the window under the run.
  CWnd* start = GetDlgItem(IDOK);
  if (start == nullptr || g_bSessionEnding) return;
  // Refused while another run or undo held the folder: the plan still stands.
  start->EnableWindow(g_bRunRefused);
  RefreshUndoCommand();
}

void CSorterDlg::OnSysCommand(unsigned id) {
  if ((id & 0xFFF0) == IDM_SYS_ABOUT) {
    OnAbout();
  } else {
    CDialog::OnSysCommand(id);
  }
}

void CSorterDlg::RunProgress() {
  CMoveProgressDlg progress(this);
  progress.DoModal();
}

void CSorterDlg::RunUndoProgress(const zentabi::UndoCandidate& candidate) {
  CMoveProgressDlg progress(candidate, this);
  progress.DoModal();
}

void CSorterDlg::RefreshUndoCommand() {
  // A summary: the journal of a run of a million files is read whole only
  // when the command is chosen.
  const zentabi::UndoCandidate candidate =
      zentabi::JournalStore(m_services, zentabi::JournalFolderFromEnvironment()).FindUndoableSummary();
  EnableMenuItem(IDM_UNDO, !candidate.path.empty());
  SetMenuItemTip(IDM_UNDO, UndoCommandTip(candidate));
}

void CSorterDlg::changeEvent(QEvent* event) {
  CDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && g_pMainDlg == this)
    RefreshUndoCommand();
}

bool CSorterDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter && watched == findChild<QMenuBar*>()) RefreshUndoCommand();
  return CDialog::eventFilter(watched, event);
}

void CSorterDlg::OnUndo() {
  const zentabi::JournalStore store(m_services, zentabi::JournalFolderFromEnvironment());
  const zentabi::UndoOffer offer = zentabi::OfferUndo(m_services, store);
  const zentabi::UndoCandidate& candidate = offer.candidate;
  const auto refusal = [&] {
    return UndoRefusal(candidate.path, candidate.problem, candidate.error, offer.folderError,
                       candidate.contents);
  };
  switch (offer.kind) {
    case zentabi::UndoOfferKind::kNothing:
      RefreshUndoCommand();
      return;
    case zentabi::UndoOfferKind::kRefused:
      MessageBox(refusal(), QString::fromUtf8(kConfirmCaption), MB_OK);
      return;
    case zentabi::UndoOfferKind::kAskGiveUp:
      // Given up only on the user's word, No the default.
      if (MessageBox(refusal() + "\n\n" + GiveUpQuestion(), QString::fromUtf8(kConfirmCaption),
                     MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        zentabi::GiveUpRun(m_services, store, offer);
        RefreshUndoCommand();
      }
      return;
    case zentabi::UndoOfferKind::kAskUndo:
      break;
  }
  if (MessageBox(UndoQuestion(candidate) + OwnHomeLines(), QString::fromUtf8(kConfirmCaption),
                 MB_YESNO | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  // The list will show the undo as it shows a run's plan; no scan may end over it.
  CancelScan();
  g_nFileCount = static_cast<int32_t>(candidate.remaining);  // the bar's range until the rows are read
  const bool startEnabled = GetDlgItem(IDOK)->IsWindowEnabled();
  g_bRunRefused = false;
  RunUndoProgress(candidate);
  CWnd* start = GetDlgItem(IDOK);
  if (start == nullptr || g_bSessionEnding) return;
  // A refused undo left the list as it was.
  start->EnableWindow(g_bRunRefused && startEnabled);
  RefreshUndoCommand();
}

void CSorterDlg::ShowUndoRows(PreparedScan& rows, int32_t count) {
  // A journal keeps no readings: the list shows an undo in the design's columns.
  ShowRows(rows.rows);
  m_identities.clear();
  m_keptAside.clear();
  g_nFileCount = count;
  ShowCount(count);
}

void CSorterDlg::OnSettings() {
  CSettingsDlg settings(this);
  const zentabi::IndexStyle style = g_indexStyle;
  if (settings.DoModal() != IDOK) return;
  // The marks speak of the method: they follow it without a rescan. The
  // style names the folders: another one lists the folder again.
  m_fileList.RefreshRowData();
  const zentabi::IndexStyle chosen = g_indexStyle;
  g_indexStyle = style;
  ChangeIndexStyle(chosen);
}

void CSorterDlg::OnAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

void CSorterDlg::RemoveAllRows() {
  m_fileList.DeleteAllItems();
  m_identities.clear();
  m_keptAside.clear();
}

int32_t CSorterDlg::AppendRow(const std::string& fileName) {
  return m_fileList.InsertItem(m_fileList.GetItemCount(), fileName);
}

void CSorterDlg::SetIndexFolder(int32_t row, const std::string& indexFolder) {
  m_fileList.SetItemText(row, zentabi::kColumnIndexFolder, indexFolder);
}

void CSorterDlg::SetReading(int32_t row, const std::string& reading) {
  m_fileList.SetItemText(row, zentabi::kColumnReading, reading);
}

void CSorterDlg::EnableStart() {
  GetDlgItem(IDOK)->EnableWindow(true);
}

std::string CSorterDlg::ReadCell(int32_t row, int column) {
  return m_fileList.GetItemText(row, column);
}

bool CSorterDlg::ReadIdentity(int32_t row, zentabi::FileIdentity& out) {
  if (row < 0 || static_cast<size_t>(row) >= m_identities.size()) return false;
  const zentabi::ScanIdentity& identity = m_identities[static_cast<size_t>(row)];
  if (identity.inode == 0) return false;
  out = zentabi::IdentityOf(identity);
  return true;
}

bool CSorterDlg::ReadPlannedRow(int32_t row, std::string& name, std::string& indexFolder,
                                zentabi::FileIdentity& identity) {
  name = m_fileList.GetItemText(row, zentabi::kColumnName);
  indexFolder = m_fileList.GetItemText(row, zentabi::kColumnIndexFolder);
  return CSorterDlg::ReadIdentity(row, identity);
}

void CSorterDlg::SetResult(int32_t row, const std::string& text) {
  m_fileList.SetItemText(row, zentabi::kColumnResult, text);
}

void CSorterDlg::SetPlanFlags(int32_t row, zentabi::PlanFlags flags) {
  m_fileList.SetItemData(row, WithScanFlags(m_fileList.GetItemData(row), flags));
}

void CSorterDlg::SetKeptAside(int32_t row, const std::string& text, const std::string& keptAside) {
  // Kept by the UI thread, which alone reads it, before the row shows it.
  kit::RunOnUiThread([&] { m_keptAside[row] = keptAside; });
  m_fileList.SetItemData(row, WithPlanMark(KeptAsideData(), PlanMarkOf(m_fileList.GetItemData(row))));
  m_fileList.SetItemText(row, zentabi::kColumnResult, text);
}

void CSorterDlg::SetFailure(int32_t row, const std::string& text, zentabi::RowFailure failure) {
  // The mark stays beside the reason; the reason is what the row says.
  m_fileList.SetItemData(row, WithPlanMark(PackFailure(failure), PlanMarkOf(m_fileList.GetItemData(row))));
  m_fileList.SetItemText(row, zentabi::kColumnResult, text);
}
