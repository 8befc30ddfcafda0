#include "MainWindowDriver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "DisplayCodePage.h"
#include "ListRowModel.h"
#include "MessageBox.h"
#include "Resource.h"
#include "SharedState.h"
#include "ShellOpen.h"
#include "naming/CodePage.h"

namespace zentabi::bench {

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void UseOffscreenPlatform() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt falls back to a folder of this kind, with a warning, when it is unset.
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    const std::string runtime = "/tmp/runtime-" + std::to_string(::getuid());
    if (::mkdir(runtime.c_str(), 0700) == 0 || errno == EEXIST)
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
}

void WatchedSorterDlg::SetResult(int32_t row, const std::string& text) {
  CSorterDlg::SetResult(row, text);
  lastResultNs.store(NowNs(), std::memory_order_relaxed);
  resultsWritten.fetch_add(1, std::memory_order_release);
}

MainWindowDriver::MainWindowDriver() : m_window(std::make_unique<WatchedSorterDlg>()) {
  // As the program does at start-up: the folder text is typed in its code page.
  UseActiveCodePageForDisplay();
  if (!m_window->Create()) throw std::runtime_error("the main window could not be made");
  // Nothing may reach the desktop; nothing is asked for with view log off.
  kit::ShellOpenSeam::Record(true);
  QCoreApplication::processEvents();
}

MainWindowDriver::~MainWindowDriver() {
  m_window.reset();
  QCoreApplication::processEvents();
  kit::ShellOpenSeam::Record(false);
}

void MainWindowDriver::ShowFolder(const std::string& folderText) {
  m_window->SetDlgItemText(IDC_FOLDER_EDIT, QString::fromStdString(ActiveCodePage().ToUtf8(folderText)));
  WaitUntilShown();
}

void MainWindowDriver::RoomForChoices() {
  auto* view = qobject_cast<QTableView*>(m_window->ControlWidget(IDC_FILE_LIST));
  auto* model = qobject_cast<kit::ListRowModel*>(view->model());
  if (model == nullptr) throw std::runtime_error("the file list has no row model");
  // Past the list control's own columns: its next fill would fail.
  model->InsertColumn(model->columnCount(), QStringLiteral("同名のとき"));
  m_checks.assign(static_cast<size_t>(model->rowCount()), true);
  view->viewport()->repaint();
}

void MainWindowDriver::TypeFolder(const std::string& folderText) {
  m_window->SetDlgItemText(IDC_FOLDER_EDIT, QString::fromStdString(ActiveCodePage().ToUtf8(folderText)));
}

void MainWindowDriver::ClearList() {
  m_window->SetDlgItemText(IDC_FOLDER_EDIT, QStringLiteral("-"));
  WaitUntilShown();
}

void MainWindowDriver::WaitUntilShown() {
  auto* view = qobject_cast<QTableView*>(m_window->ControlWidget(IDC_FILE_LIST));
  if (view == nullptr || view->model() == nullptr) throw std::runtime_error("the file list has no view");
  // The scan reads on its worker; its rows reach the view in one fill
  // through the event loop.
  while (m_window->IsScanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  while (view->model()->rowCount() != g_nFileCount) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // Painting lays the rows out first; a paint that already happened makes
  // this one cheap.
  view->viewport()->repaint();
}

void MainWindowDriver::SetIndexStyle(IndexStyle style) {
  // As the settings' OK ends: a listed folder is listed again in the new style.
  m_window->ChangeIndexStyle(style);
  WaitUntilShown();
}

void MainWindowDriver::RunFromStart(const std::string& logFolder) {
  g_nMoveMethod = 0;
  g_bSaveLog = 1;
  g_bViewLog = 0;
  g_szStartDir = logFolder;
  kit::MessageBoxSeam::Reset();
  kit::MessageBoxSeam::SetNextAnswer(IDYES);
  m_window->resultsWritten = 0;
  m_window->SendCommand(IDOK);  // returns once the progress window has ended
  if (kit::MessageBoxSeam::Shown().size() != 1) throw std::runtime_error("the run showed a message box");
}

void MainWindowDriver::UndoFromMenu() {
  kit::MessageBoxSeam::Reset();
  kit::MessageBoxSeam::SetNextAnswer(IDYES);
  m_window->SendCommand(IDM_UNDO);  // returns once the progress window has ended
  if (kit::MessageBoxSeam::Shown().size() != 1) throw std::runtime_error("the undo showed a message box");
}

int32_t MainWindowDriver::ShownRows() const {
  auto* view = qobject_cast<QTableView*>(m_window->ControlWidget(IDC_FILE_LIST));
  return view != nullptr && view->model() != nullptr ? view->model()->rowCount() : 0;
}

Moves MainWindowDriver::PlanMoves() const {
  Moves moves;
  moves.reserve(static_cast<size_t>(g_nFileCount));
  for (int32_t row = 0; row < g_nFileCount; ++row) {
    moves.emplace_back(m_window->ReadCell(row, kColumnName), m_window->ReadCell(row, kColumnIndexFolder));
  }
  return moves;
}

int32_t MainWindowDriver::RowsWithResult(const std::string& text) const {
  int32_t rows = 0;
  for (int32_t row = 0; row < g_nFileCount; ++row) rows += m_window->ReadCell(row, kColumnResult) == text;
  return rows;
}

}  // namespace zentabi::bench
