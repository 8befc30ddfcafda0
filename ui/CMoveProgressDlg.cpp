/*
 * Runs a sort or an undo on a worker thread while a modal window shows its progress. The first
 * timer tick starts the worker, which comes back through g_pProgressDlg into RunWork; later ticks
 * poll its exit code and close the window once it has ended. Cancelling only raises g_bAbort, so
 * the window stays until the worker returns. The worker handle and these flags are globals, so one
 * such window can run at a time.
 */
#include "CMoveProgressDlg.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "CDataExchange.h"
#include "CSorterDlg.h"
#include "CWorkerThread.h"
#include "ProgressWindowView.h"
#include "Resource.h"
#include "SessionEndView.h"
#include "SharedState.h"
#include "SortRunLauncher.h"
#include "UndoLauncher.h"
#include "WindowGlobals.h"
#include "journal/JournalStore.h"

namespace {

constexpr int kPollTimer = 0;
constexpr int kPollMs = 100;
constexpr uint32_t kRunFinished = 1;
constexpr char kNoMemory[] = "メモリ不足のため処理を実行できませんでした。";

}  // namespace

uint32_t SortThreadProc() {
  g_pProgressDlg->RunWork();
  return kRunFinished;
}

CMoveProgressDlg::CMoveProgressDlg(QWidget* parent) : CDialog(IDD_PROGRESS, parent) {}

// Keeps only the address of the candidate, which must outlive the run, since RunUndo reads its
// path on the worker.
CMoveProgressDlg::CMoveProgressDlg(const zentabi::UndoCandidate& undo, QWidget* parent)
    : CDialog(IDD_PROGRESS, parent), m_undo(&undo) {}

CMoveProgressDlg::~CMoveProgressDlg() {
  WaitForWorker();
  if (g_pProgressDlg == this) g_pProgressDlg = nullptr;
}

void CMoveProgressDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_CURRENT_FILE, m_currentFile);
}

bool CMoveProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // With 10 files and 3 left out the bar runs from 1 to 7; an undo sets its own range later.
  m_progress.SetRange32(1, g_nFileCount - g_nLeftOutCount);
  SetTimer(kPollTimer, kPollMs);
  g_pProgressDlg = this;
  // A window opened as the session ends runs nothing.
  g_bAbort = g_bSessionEnding ? 1 : 0;
  g_bFirstTick = 1;
  m_startFailed = false;
  return true;
}

void CMoveProgressDlg::OnTimer(int id) {
  if (m_startFailed) return;
  if (g_bFirstTick == 1) {
    if (!StartWorker()) return;
  } else {
    PollWorker();
  }
  CDialog::OnTimer(id);
}

bool CMoveProgressDlg::StartWorker() {
  g_hSortThread = CWorkerThread::Begin(&SortThreadProc);
  if (!g_hSortThread) {
    // Set before the message box, so that a tick arriving while it is open does not try to start a
    // worker again.
    m_startFailed = true;
    MessageBox(QString::fromUtf8(kNoMemory), QString(), MB_OK);
    EndDialog(IDCANCEL);
    return false;
  }
  g_bFirstTick = 0;
  SetTimer(kPollTimer, kPollMs);
  return true;
}

void CMoveProgressDlg::PollWorker() {
  if (!g_hSortThread) return;
  const uint32_t exitCode = g_hSortThread->GetExitCode();
  if (exitCode == STILL_ACTIVE) {
    SetTimer(kPollTimer, kPollMs);
    return;
  }
  g_hSortThread->Close();
  g_hSortThread.reset();
  // IDOK means that RunWork returned, even after an abort or with failures; those are in m_outcome
  // and g_nFailures.
  EndDialog(exitCode == kRunFinished ? IDOK : IDCANCEL);
}

// Enter reaches here, as the window has no default button: the window ends
// only when its worker has.
void CMoveProgressDlg::OnOK() {}

void CMoveProgressDlg::OnCancel() {
  g_bAbort = 1;
}

void CMoveProgressDlg::OnDestroy() {
  WaitForWorker();
}

// Only reached when the window goes before a tick saw the worker end (the
// application quitting under it): the worker still uses this window's
// label, bar and message boxes, so it is stopped and waited for, its
// requests served meanwhile.
void CMoveProgressDlg::WaitForWorker() {
  // Both OnDestroy and the destructor come here; the second call finds the handle already reset. A
  // window that is not the current one leaves the worker alone.
  if (!g_hSortThread || g_pProgressDlg != this) return;
  g_bAbort = 1;
  while (g_hSortThread->GetExitCode() == STILL_ACTIVE) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  g_hSortThread->Close();
  g_hSortThread.reset();
}

void CMoveProgressDlg::RunSort() {
  ProgressWindowView window(*this, m_currentFile, m_progress);
  SessionEndView view(window);
  m_outcome = RunSortFromGlobals(*g_pMainDlg, view);
  g_nFailures = m_outcome.failures;
}

void CMoveProgressDlg::RunUndo() {
  ProgressWindowView window(*this, m_currentFile, m_progress);
  SessionEndView view(window);
  m_outcome = RunUndoFromGlobals(m_undo->path, *g_pMainDlg, view,
                                 [this](int32_t count) { m_progress.SetRange32(1, count); });
  g_nFailures = m_outcome.failures;
}

void CMoveProgressDlg::RunWork() {
  if (m_undo != nullptr) {
    RunUndo();
  } else {
    RunSort();
  }
}
