// The main window: the folder text, the Select button, the file list that is
// the plan's only store, the file count, and Start and Exit. It implements
// the plan list over its list control: the scan reads the folder on a worker
// thread (FolderScanner.h) and the list takes its rows in one fill, while
// Start waits and, after a moment, the count says the folder is being read;
// the run's worker reads cells and sets Result cells from its own thread
// through g_pMainDlg while the progress window is up. A failed row tells why
// in its tooltip and accessible description (FailureReasons.h); before the
// run, a row the scan saw will not go cleanly is marked and says what will
// happen under the method chosen now (PlanMarks.h). Its undo command takes
// the newest run still undoable back, showing the undo in the list as a run
// (UndoTexts.h says what it asks and refuses); the command is enabled only
// while there is something to undo. A text that names a folder but lacks its
// final "/" gets a hint in the count and a "/" on Enter (UnslashedFolder.h).
// In a reading index style the list has a fourth column, the reading each
// row's index folder was named by, shown beside the name; a change of the
// style lists the folder again. Each row has a check box, checked as it is
// listed: a row left unchecked is left out of the run (ReadChoice), the count
// says how many are, and Start waits for at least one checked row; the
// list's context menu checks or clears them all, or clears the hidden files.
// Before Start the user may type a row's index
// folder (F2; a name it cannot be is refused in words at once, and the row is
// marked again for the folder named), and choose what a row whose name is
// taken in its index folder does, in a column shown only while some row
// clashes (RowChoices.h keeps what was chosen; a change of the style keeps
// the folders typed).
#pragma once

#include <QIcon>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CDialog.h"
#include "CListCtrl.h"
#include "FolderDropTarget.h"
#include "FolderScanner.h"
#include "LabelNote.h"
#include "RowChoices.h"
#include "UnslashedFolder.h"
#include "WorkOutcome.h"
#include "files/FileServices.h"
#include "naming/IndexStyle.h"
#include "plan/PlanList.h"

namespace zentabi {
struct UndoCandidate;
}

class CSorterDlg : public CDialog, public zentabi::PlanList {
 public:
  explicit CSorterDlg(QWidget* parent = nullptr);
  ~CSorterDlg() override;

  // Starts refilling the list from the folder text in g_strFolder, in place
  // of any scan still running; the list, the count and Start follow when it
  // ends. UI thread.
  void ScanFolder();
  // Whether a scan is under way: its rows are not shown yet.
  bool IsScanning() const;
  // Whether the disk has yet to say if a text without its final "/" names a folder.
  bool IsLookingAtFolder() const { return m_unslashed.IsLooking(); }
  // Where scans, and the look at a text without its final "/", go from the
  // next one on; tests slow it down.
  void SetScanFileSystem(zentabi::FileSystem& fs);
  // Shows the rows of an undo, listed on its worker, in one step (the rows
  // shown before go to rows); count is their number. UI thread.
  void ShowUndoRows(PreparedScan& rows, int32_t count);
  // Puts a folder's bytes into the folder text as the picker does: the
  // command line's folder once the window is up (SetStartFolder), or a drop.
  void PutFolder(const std::string& folder);
  void SetStartFolder(const std::string& folder) { m_startFolder = folder; }
  // Takes style as the index style (g_indexStyle) and, where it is another
  // than before, lists the folder again in it, as a change of the folder text
  // would. The settings window's OK ends here. UI thread.
  void ChangeIndexStyle(zentabi::IndexStyle style);

  // The plan list. The scan side on the UI thread; ReadCell and SetResult
  // from any thread.
  void RemoveAllRows() override;
  int32_t AppendRow(const std::string& fileName) override;
  void SetIndexFolder(int32_t row, const std::string& indexFolder) override;
  void SetReading(int32_t row, const std::string& reading) override;
  void EnableStart() override;
  void SetPlanFlags(int32_t row, zentabi::PlanFlags flags) override;
  std::string ReadCell(int32_t row, int column) override;
  void SetResult(int32_t row, const std::string& text) override;
  void SetKeptAside(int32_t row, const std::string& text, const std::string& keptAside) override;
  void SetFailure(int32_t row, const std::string& text, zentabi::RowFailure failure) override;
  bool ReadIdentity(int32_t row, zentabi::FileIdentity& out) override;
  bool ReadPlannedRow(int32_t row, std::string& name, std::string& indexFolder,
                      zentabi::FileIdentity& identity) override;
  // Any thread: a row whose box is cleared is left out.
  zentabi::RowChoice ReadChoice(int32_t row) override;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnSysCommand(unsigned id) override;
  void OnTimer(int id) override;
  void OnDestroy() override;
  // A run made meanwhile from the command line or another window can be
  // undone: the undo command is brought up to date as the window comes back
  // into use, and as the pointer reaches the menu bar.
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Runs the progress window for a confirmed Start; returns what the run came to.
  virtual WorkOutcome RunProgress();
  // Runs the progress window for a confirmed undo of candidate's journal, likewise.
  virtual WorkOutcome RunUndoProgress(const zentabi::UndoCandidate& candidate);
  // Enables the undo command while a journal can be undone, and says what it would do.
  void RefreshUndoCommand();

  void OnChangeFolder();
  void OnSelect();
  void OnSettings();
  void OnAbout();
  void OnUndo();
  void OnCheckAll();
  void OnUncheckAll();
  void OnUncheckHidden();
  // The file list's context menu, at global.
  void ShowFileListMenu(const QPoint& global);

 private:
  void OnScanDone(PreparedScan& scan);
  // Shows rows in place of the list's own, with the reading column where
  // they have one; rows gets the old ones.
  void ShowRows(kit::ListRowStore& rows);
  void CancelScan();
  void EndReadingNotice();
  // The count line: the rows listed, and how many of the program's own
  // folders the scan left out, in words for the eye and for screen readers.
  void ShowCount(int32_t count, int32_t ownFoldersLeftOut = 0);
  // Start stands ready for the plan shown (a scan listed rows, no run took
  // them yet); it is enabled while it does and a row is checked.
  void SetStartReady(bool ready);
  void OnChecksChanged();
  // The rows whose boxes are cleared; none while the list shows no boxes.
  int32_t LeftOutCount() const;
  // The listed rows named with a leading ".".
  std::vector<int32_t> HiddenRows() const;
  // The user's changes to the plan before Start.
  bool MayChangePlan() const;
  bool OnIndexFolderTyped(int32_t row, const std::string& folder);
  void OnClashChosen(int32_t row, int item);
  // The row's marks for the folder it goes to now, and whether it is the user's.
  void MarkRowAgain(int32_t row, const std::string& name, const std::string& folder);
  // The folders typed before, in a listing of the same folder in another style.
  void PutBackChosenFolders();
  int32_t RowOfName(const std::string& name) const;
  // The clash column, shown while some row clashes, with each clash's choice;
  // changedRow's cell is cleared first, for a row that may no longer clash.
  void ShowClashes(int32_t changedRow = -1);
  std::string ClashCellText(int32_t row) const;
  void ApplyColumnOrder();
  zentabi::FileSystem& LookFileSystem() const;

  CListCtrl m_fileList;
  // What the scan saw of each listed file, by row; set on the UI thread only
  // while no run reads it.
  RowIdentities m_identities;
  // Where each row's replaced file went when no trash took it; UI thread only.
  std::unordered_map<int32_t, std::string> m_keptAside;
  QIcon m_hIcon;
  // The folder text as last taken up, and the bytes it stood for.
  std::string m_folderBytes;
  QString m_folderShown;
  zentabi::FileServices m_services;
  std::string m_startFolder;
  FolderDropTarget m_dropTarget{m_services, [this](const std::string& folder) { PutFolder(folder); }};
  std::unique_ptr<FolderScanner> m_scanner;
  // A late answer shows or takes away the count's hint.
  UnslashedFolder m_unslashed;
  LabelNote m_countHint;
  bool m_startReady = false;
  int32_t m_countOwnFolders = 0;  // as the count shows them now
  // What the user chose for rows; the run reads it from its own thread while
  // the UI thread leaves it be.
  RowChoices m_choices;
  // The list holds a plan that may still change: listed, not yet run.
  bool m_planEditable = false;
  bool m_readingShown = false;
  int m_clashColumn = -1;  // -1 while no row clashes
  // Where a row is looked at again; the scans' file system.
  zentabi::FileSystem* m_lookFs = nullptr;
};
