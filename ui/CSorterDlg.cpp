#include "CSorterDlg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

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
#include "naming/NameOrder.h"
#include "plan/ChosenIndexFolder.h"
#include "plan/FolderScan.h"
#include "plan/RootFolder.h"
#include "plan/RowLook.h"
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
// The count when the user left rows out, beside or in place of the above.
constexpr char kRowsLeftOut[] = "除外 %1 件";
constexpr char kRowsLeftOutDescription[] = "除外したファイル %1 件は移動しません。";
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
// The clash column is added last and shown beside the index folder.
constexpr int kClashColumnWidth = 90;
// What the index folder's heading and its editor say to screen readers.
constexpr char kIndexFolderEditDescription[] =
    "F2 キーで変更できます。Enter キーで確定し、Esc キーで取り消します。";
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
  MapCommand(IDM_CHECK_ALL, &CSorterDlg::OnCheckAll);
  MapCommand(IDM_UNCHECK_ALL, &CSorterDlg::OnUncheckAll);
  MapCommand(IDM_UNCHECK_HIDDEN, &CSorterDlg::OnUncheckHidden);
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

  SetStartReady(false);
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
    const QString mark =
        PlanMarkText(PlanMarkOf(rowData), zentabi::CurrentMoveMethod(), m_choices.ClashOf(row));
    if (!FolderChosenOf(rowData)) return mark;
    return mark.isEmpty() ? FolderChosenText() : mark + QLatin1Char('\n') + FolderChosenText();
  });
  m_fileList.SetRowDecoratorByRow(zentabi::kColumnIndexFolder, [this](int32_t row, uint32_t rowData) {
    return PlanMarkIcon(PlanMarkOf(rowData), zentabi::CurrentMoveMethod(), m_choices.ClashOf(row));
  });
  m_fileList.SetExtendedStyle(LVS_EX_CHECKBOXES);
  m_fileList.SetCheckListener([this] { OnChecksChanged(); });
  m_fileList.SetLabelEdit(
      {zentabi::kColumnIndexFolder, [this](int32_t) { return MayChangePlan(); },
       [this](int32_t row, const std::string& folder) { return OnIndexFolderTyped(row, folder); },
       QString::fromUtf8(kIndexFolderEditDescription)});
  m_fileList.SetDropDown(
      {-1,
       [this](int32_t row) {
         CListCtrl::CellChoices choices;
         if (!MayChangePlan() || !zentabi::IsClash(PlanMarkOf(m_fileList.GetItemData(row)))) return choices;
         choices.items = ClashChoiceItems();
         choices.current = ClashItemOf(m_choices.ClashOf(row), zentabi::CurrentMoveMethod());
         return choices;
       },
       [this](int32_t row, int item) { OnClashChosen(row, item); }, ClashColumnDescription()});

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
  if (auto* list = qobject_cast<QAbstractScrollArea*>(ControlWidget(IDC_FILE_LIST))) {
    list->setAccessibleName(QString::fromUtf8(kFileListName));
    // Its own menu, by the mouse, the menu key or Shift+F10, in place of the window menu.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& at) { ShowFileListMenu(list->viewport()->mapToGlobal(at)); });
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), list, nullptr, nullptr,
                                  Qt::WidgetWithChildrenShortcut);
    connect(menuKey, &QShortcut::activated, this, [this, list] {
      auto* view = qobject_cast<QAbstractItemView*>(list);
      const QRect row = view != nullptr ? view->visualRect(view->currentIndex()) : QRect();
      ShowFileListMenu(list->viewport()->mapToGlobal(row.isValid() ? row.center() : QPoint(0, 0)));
    });
  }
  if (auto* count = qobject_cast<QLabel*>(ControlWidget(IDC_FILE_COUNT))) m_countHint.Attach(*count);
  if (!m_startFolder.empty()) PutFolder(m_startFolder);
  return true;
}

void CSorterDlg::ScanFolder() {
  // Until the newest scan ends and says whether it listed anything.
  SetStartReady(false);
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
  // New rows come in their own columns: no clash is shown for them yet.
  m_fileList.SetDropDownColumn(-1);
  m_clashColumn = -1;
  m_readingShown = withReading;
  m_fileList.ReplaceAllItems(rows, ListColumns(withReading));
  ApplyColumnOrder();
}

void CSorterDlg::ApplyColumnOrder() {
  std::vector<int> order{zentabi::kColumnName};
  if (m_readingShown) order.push_back(zentabi::kColumnReading);
  order.push_back(zentabi::kColumnIndexFolder);
  if (m_clashColumn >= 0) order.push_back(m_clashColumn);
  order.push_back(zentabi::kColumnResult);
  m_fileList.SetColumnOrderArray(order);
}

zentabi::FileSystem& CSorterDlg::LookFileSystem() const {
  return m_lookFs != nullptr ? *m_lookFs : m_services.System();
}

bool CSorterDlg::MayChangePlan() const {
  return m_planEditable && !IsScanning();
}

bool CSorterDlg::OnIndexFolderTyped(int32_t row, const std::string& folder) {
  if (!MayChangePlan() || folder == m_fileList.GetItemText(row, zentabi::kColumnIndexFolder)) return false;
  const zentabi::FileServices services(LookFileSystem());
  const zentabi::OwnFolders own(services, zentabi::OwnPlacesFromEnvironment(),
                                services.System().EffectiveUser());
  const zentabi::IndexFolderNameFault fault = zentabi::CheckChosenIndexFolder(g_strFolder, folder, own);
  if (fault != zentabi::IndexFolderNameFault::kNone) {
    // The cell keeps its folder; the user may press F2 again.
    MessageBox(QString::fromStdString(zentabi::IndexFolderNameFaultWords(fault)),
               QString::fromUtf8(kConfirmCaption), MB_OK | MB_ICONWARNING);
    return false;
  }
  const std::string name = m_fileList.GetItemText(row, zentabi::kColumnName);
  // A choice made for a clash in the folder before is no choice for this one.
  m_choices.SetClash(row, name, zentabi::ClashChoice::kMethodDefault);
  m_choices.SetFolder(row, name, folder);
  MarkRowAgain(row, name, folder);
  ShowClashes(row);
  return true;
}

void CSorterDlg::MarkRowAgain(int32_t row, const std::string& name, const std::string& folder) {
  const zentabi::FileServices services(LookFileSystem());
  const zentabi::PlanFlags flags =
      zentabi::FlagOneRow(g_strFolder, name, folder, services, services.System().EffectiveUser());
  const uint32_t marked = WithScanFlags(m_fileList.GetItemData(row), flags);
  m_fileList.SetItemData(row, WithFolderChosen(marked, m_choices.Of(row).folderChosen));
}

void CSorterDlg::OnClashChosen(int32_t row, int item) {
  if (!MayChangePlan() || m_clashColumn < 0) return;
  // The choice the row meets already is left as it is: a default follows the method.
  if (item == ClashItemOf(m_choices.ClashOf(row), zentabi::CurrentMoveMethod())) return;
  m_choices.SetClash(row, m_fileList.GetItemText(row, zentabi::kColumnName), ClashChoiceOfItem(item));
  m_fileList.SetItemText(row, m_clashColumn, ClashCellText(row));
  // The mark's icon and words follow the choice.
  m_fileList.RefreshRowData();
}

std::string CSorterDlg::ClashCellText(int32_t row) const {
  return kit::BytesOfText(
      ClashChoiceItems().at(ClashItemOf(m_choices.ClashOf(row), zentabi::CurrentMoveMethod())));
}

void CSorterDlg::ShowClashes(int32_t changedRow) {
  const std::vector<std::pair<int32_t, uint32_t>> rows = m_fileList.RowsWithData();
  const bool any = std::any_of(rows.begin(), rows.end(),
                               [](const auto& row) { return zentabi::IsClash(PlanMarkOf(row.second)); });
  if (!any) {
    if (m_clashColumn < 0) return;
    m_fileList.DeleteColumn(m_clashColumn);
    m_clashColumn = -1;
    m_fileList.SetDropDownColumn(-1);
    ApplyColumnOrder();
    return;
  }
  if (m_clashColumn < 0) {
    m_clashColumn = m_fileList.GetColumnCount();
    m_fileList.InsertColumn(m_clashColumn, ClashColumnHeading(), kClashColumnWidth);
    m_fileList.SetDropDownColumn(m_clashColumn);
    ApplyColumnOrder();
  } else if (changedRow >= 0) {
    m_fileList.SetItemText(changedRow, m_clashColumn, std::string());
  }
  for (const auto& [row, rowData] : rows)
    if (zentabi::IsClash(PlanMarkOf(rowData))) m_fileList.SetItemText(row, m_clashColumn, ClashCellText(row));
}

void CSorterDlg::PutBackChosenFolders() {
  for (const RowChoices::Kept& kept : m_choices.KeptFolders()) {
    const int32_t row = RowOfName(kept.name);
    if (row < 0) continue;  // gone since
    m_fileList.SetItemText(row, zentabi::kColumnIndexFolder, kept.folder);
    m_choices.SetFolder(row, kept.name, kept.folder);
    m_choices.SetClash(row, kept.name, kept.clash);
    MarkRowAgain(row, kept.name, kept.folder);
  }
}

// The scan lists rows in name order.
int32_t CSorterDlg::RowOfName(const std::string& name) const {
  int32_t low = 0;
  int32_t high = m_fileList.GetItemCount();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (zentabi::NameLess(m_fileList.GetItemText(middle, zentabi::kColumnName), name)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < m_fileList.GetItemCount() && m_fileList.GetItemText(low, zentabi::kColumnName) == name ? low
                                                                                                      : -1;
}

bool CSorterDlg::IsScanning() const {
  return m_scanner != nullptr && m_scanner->IsRunning();
}

void CSorterDlg::SetScanFileSystem(zentabi::FileSystem& fs) {
  m_scanner->SetFileSystem(fs);
  m_lookFs = &fs;
  m_unslashed.SetFileSystem(fs);
}

void CSorterDlg::OnScanDone(PreparedScan& scan) {
  EndReadingNotice();
  m_fileList.SetExtendedStyle(LVS_EX_CHECKBOXES);
  ShowRows(scan.rows);
  m_identities.swap(scan.identities);
  m_keptAside.clear();
  g_nFileCount = scan.count < 0 ? 0 : scan.count;
  m_choices.ForgetRows();
  m_planEditable = scan.count > 0;
  PutBackChosenFolders();
  ShowClashes();
  // The newest scan alone decides: a folder that lists nothing has nothing to start.
  SetStartReady(scan.startEnabled && scan.count > 0);
  ShowCount(g_nFileCount, scan.ownFoldersLeftOut);
}

void CSorterDlg::ShowCount(int32_t count, int32_t ownFoldersLeftOut) {
  m_countOwnFolders = ownFoldersLeftOut;
  QString text = QString::number(count);
  QString description;
  if (ownFoldersLeftOut > 0) {
    text = QString::fromUtf8(kOwnFoldersLeftOut).arg(count).arg(ownFoldersLeftOut);
    description = QString::fromUtf8(zentabi::texts::kOwnFoldersLeftOutBefore) +
                  QString::number(ownFoldersLeftOut) +
                  QString::fromUtf8(zentabi::texts::kOwnFoldersLeftOutAfter);
  }
  if (const int32_t leftOut = LeftOutCount(); leftOut > 0) {
    const QString rows = QString::fromUtf8(kRowsLeftOut).arg(leftOut);
    // Beside the folders left out, in the same brackets.
    text = ownFoldersLeftOut > 0
               ? text.insert(text.indexOf(QStringLiteral("（")) + 1, rows + QStringLiteral("、"))
               : QString::number(count) + QStringLiteral("　（") + rows + QStringLiteral("）");
    const QString said = QString::fromUtf8(kRowsLeftOutDescription).arg(leftOut);
    description = description.isEmpty() ? said : said + QLatin1Char(' ') + description;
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
  // Another listing: what was chosen for the last one goes with it.
  m_choices.ForgetAll();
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
  SetStartReady(false);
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
  const int32_t leftOut = LeftOutCount();
  const QString counts = PlanCountLine(
      m_fileList.RowsWithData(), zentabi::CurrentMoveMethod(), asksNo,
      [this](int32_t row) { return m_choices.ClashOf(row); },
      [this, leftOut](int32_t row) { return leftOut > 0 && !m_fileList.GetCheck(row); }, leftOut);
  if (!counts.isEmpty()) text += QLatin1Char('\n') + counts;
  text += OwnHomeLines();
  const int answer = MessageBox(text, QString::fromUtf8(kConfirmCaption),
                                MB_YESNO | (asksNo ? MB_DEFBUTTON2 : MB_DEFBUTTON1));
  if (answer != IDYES) return;
  g_nLeftOutCount = leftOut;
  const WorkOutcome outcome = RunProgress();
  g_nLeftOutCount = 0;
  // The session's end may have closed the window under the run.
  CWnd* start = GetDlgItem(IDOK);
  if (start == nullptr || g_bSessionEnding) return;
  // Refused while another run or undo held the folder: the plan still stands.
  SetStartReady(outcome.refused);
  m_planEditable = outcome.refused;
  RefreshUndoCommand();
}

void CSorterDlg::OnSysCommand(unsigned id) {
  if ((id & 0xFFF0) == IDM_SYS_ABOUT) {
    OnAbout();
  } else {
    CDialog::OnSysCommand(id);
  }
}

WorkOutcome CSorterDlg::RunProgress() {
  CMoveProgressDlg progress(this);
  progress.DoModal();
  return progress.Outcome();
}

WorkOutcome CSorterDlg::RunUndoProgress(const zentabi::UndoCandidate& candidate) {
  CMoveProgressDlg progress(candidate, this);
  progress.DoModal();
  return progress.Outcome();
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
  const bool startReady = m_startReady;
  const WorkOutcome outcome = RunUndoProgress(candidate);
  CWnd* start = GetDlgItem(IDOK);
  if (start == nullptr || g_bSessionEnding) return;
  // A refused undo left the list as it was.
  SetStartReady(outcome.refused && startReady);
  RefreshUndoCommand();
}

void CSorterDlg::ShowUndoRows(PreparedScan& rows, int32_t count) {
  // A journal keeps no readings: the list shows an undo in the design's columns,
  // and no boxes: an undo takes back all it can.
  m_fileList.SetExtendedStyle(0);
  ShowRows(rows.rows);
  m_identities.clear();
  m_keptAside.clear();
  m_choices.ForgetAll();
  m_planEditable = false;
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
  ShowClashes();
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
  m_choices.ForgetRows();
  m_planEditable = false;
  // No row clashes: the design's columns.
  ShowClashes();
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
  SetStartReady(true);
}

void CSorterDlg::SetStartReady(bool ready) {
  m_startReady = ready;
  if (CWnd* start = GetDlgItem(IDOK)) start->EnableWindow(ready && m_fileList.GetCheckedCount() > 0);
}

void CSorterDlg::OnChecksChanged() {
  ShowCount(g_nFileCount, m_countOwnFolders);
  SetStartReady(m_startReady);
}

int32_t CSorterDlg::LeftOutCount() const {
  if (!(m_fileList.GetExtendedStyle() & LVS_EX_CHECKBOXES)) return 0;
  return m_fileList.GetItemCount() - m_fileList.GetCheckedCount();
}

std::vector<int32_t> CSorterDlg::HiddenRows() const {
  std::vector<int32_t> hidden;
  for (const auto& [row, rowData] : m_fileList.RowsWithData()) {
    if (PlanMarkOf(rowData).flags & zentabi::kPlanDotName) hidden.push_back(row);
  }
  return hidden;
}

void CSorterDlg::ShowFileListMenu(const QPoint& global) {
  // Only a plan Start stands ready for has rows to choose.
  const bool choosing =
      m_startReady && (m_fileList.GetExtendedStyle() & LVS_EX_CHECKBOXES) && m_fileList.GetItemCount() > 0;
  const bool hidden = choosing && !HiddenRows().empty();
  TrackPopupMenu(IDR_FILE_LIST_MENU, global, [&](QMenu& menu) {
    for (QAction* item : menu.actions()) {
      if (item->isSeparator()) continue;
      item->setEnabled(item->data().toInt() == IDM_UNCHECK_HIDDEN ? hidden : choosing);
    }
  });
}

void CSorterDlg::OnCheckAll() {
  m_fileList.SetCheck(-1, true);
}

void CSorterDlg::OnUncheckAll() {
  m_fileList.SetCheck(-1, false);
}

void CSorterDlg::OnUncheckHidden() {
  m_fileList.SetCheck(HiddenRows(), false);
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

zentabi::RowChoice CSorterDlg::ReadChoice(int32_t row) {
  zentabi::RowChoice choice = m_choices.Of(row);
  choice.leftOut = (m_fileList.GetExtendedStyle() & LVS_EX_CHECKBOXES) && !m_fileList.GetCheck(row);
  return choice;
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
