/*
 * Builds a window from its template, runs it modally or modelessly, and turns clicks, keys and
 * menu choices into numbered commands. DoModal and Create both call BuildWindow and then
 * RunInitDialog; m_ended tells them whether OnInitDialog has already ended the window, in which
 * case they don't show it. Input meets in SendCommand, where a mapped handler takes precedence
 * over OnOK, OnCancel and OnHelp. EndDialog leads through done to DestroyWindow, which detaches
 * the wrappers before it lets the widgets go. BuildWindow resets what the last run left, so one
 * object can be run again.
 */
#include "CDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "CButton.h"
#include "CDataExchange.h"
#include "CMenu.h"
#include "ControlFactory.h"
#include "DialogFont.h"
#include "HelpFile.h"
#include "MenuBarBuilder.h"
#include "MessageBox.h"
#include "OwnedWindow.h"
#include "Resources.h"

CDialog::CDialog(int templateId, QWidget* parent) : CDialog(kit::FindDialogTemplate(templateId), parent) {}

// Only the address is kept, so the template must outlive this object.
CDialog::CDialog(const kit::DialogTemplate& dialogTemplate, QWidget* parent)
    : CDialog(&dialogTemplate, parent) {}

// Both public constructors end here. A null template is accepted at this point and makes
// BuildWindow fail later; no control exists until then.
CDialog::CDialog(const kit::DialogTemplate* dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate) {
  // A shortcut reaches the window whichever control has the focus, even one that would consume the
  // key itself.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { SendCommand(ID_HELP); });
  if (m_template != nullptr && (m_template->style & kit::kSysMenu)) {
    auto* windowMenu = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(windowMenu, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
  }
}

CDialog::~CDialog() {
  // Wrappers first: they must not outlive the widgets they point into.
  m_items.clear();
}

// When OnInitDialog calls EndDialog(5), done has already destroyed the window: the loop is
// skipped, the second DestroyWindow returns at once, and 5 is the result.
int CDialog::DoModal() {
  if (!BuildWindow()) return -1;
  RunInitDialog();
  if (!m_ended) {
    // While this is set, done leaves the teardown to the DestroyWindow call below, so the controls
    // stay until exec has returned.
    m_inModalLoop = true;
    exec();
    m_inModalLoop = false;
  }
  DestroyWindow();
  return m_result;
}

// True means that the window was built, even if OnInitDialog ended it before it could be shown.
bool CDialog::Create() {
  if (!BuildWindow()) return false;
  RunInitDialog();
  if (!m_ended) show();
  return true;
}

void CDialog::EndDialog(int result) {
  done(result);
}

// Outside DoModal's loop there is no later step to tear the window down, so it happens here,
// possibly within a control's own click signal.
void CDialog::done(int result) {
  m_ended = true;
  m_result = result;
  QDialog::done(result);
  if (!m_inModalLoop) DestroyWindow();
}

// Qt's accept and reject become commands, so that a mapped handler or an overridden OnOK or
// OnCancel decides whether the window really ends. The close box arrives through reject as well.
void CDialog::accept() {
  SendCommand(IDOK);
}

void CDialog::reject() {
  SendCommand(IDCANCEL);
}

// A mapped handler replaces the built-in reaction: a window that maps IDOK gets OnOK only by
// calling it. Whether the control is enabled is not checked here, and an id without handler or
// default does nothing.
void CDialog::SendCommand(int id) {
  if (auto handler = m_commandHandlers.find(id); handler != m_commandHandlers.end()) {
    handler->second();
  } else if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  } else if (id == ID_HELP) {
    OnHelp();
  }
}

void CDialog::SendUpdate(int id) {
  if (auto handler = m_updateHandlers.find(id); handler != m_updateHandlers.end()) handler->second();
}

// The wrapper belongs to m_items and is valid only until DestroyWindow; before the build and after
// the end the answer is nullptr.
CWnd* CDialog::GetDlgItem(int id) const {
  auto item = m_items.find(id);
  return item != m_items.end() ? item->second.get() : nullptr;
}

CButton* CDialog::GetDlgButton(int id) const {
  return dynamic_cast<CButton*>(GetDlgItem(id));
}

QWidget* CDialog::ControlWidget(int id) const {
  auto widget = m_widgets.find(id);
  return widget != m_widgets.end() ? widget->second.data() : nullptr;
}

void CDialog::SetDlgItemText(int id, const QString& text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

QString CDialog::GetDlgItemText(int id) const {
  CWnd* item = GetDlgItem(id);
  return item != nullptr ? item->GetWindowText() : QString();
}

void CDialog::CheckDlgButton(int id, int state) {
  if (CButton* button = GetDlgButton(id)) button->SetCheck(state);
}

int CDialog::IsDlgButtonChecked(int id) const {
  CButton* button = GetDlgButton(id);
  return button != nullptr ? button->GetCheck() : BST_UNCHECKED;
}

// Walks the menus with a stack instead of recursion. An item that opens a popup is never itself a
// match; its inner items are pushed instead. The last pushed is looked at first, so if an id
// occurs twice, the later item in menu order is found.
QAction* CDialog::FindMenuCommand(int id) const {
  if (!m_menuBar) return nullptr;
  const QList<QAction*> topLevel = m_menuBar->actions();
  std::vector<QAction*> pending(topLevel.begin(), topLevel.end());
  while (!pending.empty()) {
    QAction* action = pending.back();
    pending.pop_back();
    if (QMenu* popup = action->menu()) {
      for (QAction* inner : popup->actions()) pending.push_back(inner);
    } else if (!action->isSeparator() && action->data().toInt() == id) {
      return action;
    }
  }
  return nullptr;
}

bool CDialog::EnableMenuItem(int id, bool enable) {
  QAction* action = FindMenuCommand(id);
  if (action == nullptr) return false;
  action->setEnabled(enable);
  return true;
}

bool CDialog::SetMenuItemTip(int id, const QString& tip) {
  QAction* action = FindMenuCommand(id);
  if (action == nullptr) return false;
  action->setToolTip(tip);
  action->setStatusTip(tip);
  action->setWhatsThis(tip);
  return true;
}

void CDialog::SetIcon(const QIcon& icon, bool) {
  setWindowIcon(icon);
}

// The QTimer is made once per id and then reused, so its signal is connected once; connecting at
// each call would run OnTimer several times per expiry. Starting a running timer begins its
// interval anew.
int CDialog::SetTimer(int id, int elapseMs, bool singleShot) {
  QTimer*& timer = m_timers[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  timer->setSingleShot(singleShot);
  timer->start(elapseMs);
  return id;
}

// The stopped timer stays in the map for the next SetTimer. A single-shot timer that has already
// fired is inactive, so the result is false for it.
bool CDialog::KillTimer(int id) {
  auto timer = m_timers.find(id);
  if (timer == m_timers.end() || !timer->second->isActive()) return false;
  timer->second->stop();
  return true;
}

int CDialog::MessageBox(const QString& text, const QString& caption, unsigned type) {
  return ShowMessageBox(this, text, caption, type);
}

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return true;
}

// Each UpdateData runs the exchange again, so a wrapper that is already attached must be left
// alone. The list doesn't own the wrappers; DestroyWindow detaches them through it, so they must
// live until then.
void CDialog::BindControl(int id, CWnd& control) {
  if (control.IsAttached()) return;
  control.Attach(ControlWidget(id), id);
  m_boundControls.push_back(&control);
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnTimer(int) {}

void CDialog::OnSysCommand(unsigned id) {
  // The platform keeps the low four bits of these ids for itself, so they are masked off: 0xF032
  // counts as 0xF030.
  switch (id & 0xFFF0) {
    case SC_MINIMIZE:
      showMinimized();
      break;
    case SC_MAXIMIZE:
      if (m_template->style & kit::kMaximizeBox) showMaximized();
      break;
    case SC_RESTORE:
      showNormal();
      break;
    case SC_CLOSE:
      // Closing goes through reject, hence IDCANCEL, and so can be handled or refused like Escape.
      close();
      break;
    default:
      break;
  }
}

void CDialog::OnHelp() {
  kit::OpenHelpFile(this);
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter carries KeypadModifier even when pressed alone, so it counts as plain.
  // Plain Enter and Escape are taken before QDialog sees them, which would otherwise pick a button
  // by its own rules.
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    PressDefaultButton();
    return;
  }
  if (plain && event->key() == Qt::Key_Escape) {
    SendCommand(IDCANCEL);
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  kit::PlaceOverOwner(*this);
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
  ShowSystemMenu(event->globalPos());
}

void CDialog::ShowSystemMenu(const QPoint& where) {
  if (!m_systemMenuWidget) return;
  // As the platform's window menu: what the window's state allows, greyed otherwise.
  const bool maximized = isMaximized();
  if (QAction* restore = m_systemMenu->FindCommand(SC_RESTORE))
    restore->setEnabled(maximized || isMinimized());
  if (QAction* maximize = m_systemMenu->FindCommand(SC_MAXIMIZE)) maximize->setEnabled(!maximized);
  m_systemMenuWidget->exec(where);
}

void CDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Resizes during BuildWindow arrive before the controls are recorded; m_created keeps them out.
  if (m_created && (m_template->style & kit::kThickFrame)) LayOut();
}

// Each pass starts from the geometry the template gave, not from the current one, so rounding
// never adds up over many resizes. With a design width of 400 and a client width of 500, grownX is
// 100: moveX 100 shifts a control by 100 pixels, sizeX 50 widens it by 50.
void CDialog::LayOut() {
  const QSize client(width(), height() - m_menuHeight);
  if (m_menuBar) m_menuBar->setGeometry(0, 0, client.width(), m_menuHeight);
  if (m_clientArea) m_clientArea->setGeometry(0, m_menuHeight, client.width(), client.height());
  // Never smaller than the template's: a window manager that forces the
  // window smaller still would only cut the controls off, not overlap them.
  const int grownX = std::max(0, client.width() - m_designClient.width());
  const int grownY = std::max(0, client.height() - m_designClient.height());
  for (const Anchored& anchored : m_anchored) {
    if (!anchored.widget) continue;
    const kit::ControlLayout& layout = anchored.layout;
    QRect placed = anchored.placed;
    placed.translate(grownX * layout.moveX / 100, grownY * layout.moveY / 100);
    placed.setSize(placed.size() + QSize(grownX * layout.sizeX / 100, grownY * layout.sizeY / 100));
    anchored.widget->setGeometry(placed);
  }
}

void CDialog::TrackPopupMenu(int menuId, const QPoint& global,
                             const std::function<void(QMenu& menu)>& prepare) {
  const kit::MenuTemplate* menu = kit::FindMenuTemplate(menuId);
  if (menu == nullptr) return;
  // The command runs once the menu is gone, as a chosen item's WM_COMMAND would.
  int chosen = 0;
  // chosen is declared before popup and so outlives the callback that writes to it. Its 0 stands
  // for no choice, so an item with id 0 would send nothing.
  const std::unique_ptr<QMenu> popup(kit::BuildPopupMenu(*menu, this, [&chosen](int id) { chosen = id; }));
  if (prepare) prepare(*popup);
  popup->exec(global);
  if (chosen != 0) SendCommand(chosen);
}

void CDialog::PressDefaultButton() {
  if (m_defaultButtonId == 0) {
    SendCommand(IDOK);
    return;
  }
  QWidget* button = ControlWidget(m_defaultButtonId);
  // A disabled or hidden default button swallows Enter; there is no falling back to IDOK.
  if (button != nullptr && button->isEnabled() && button->isVisible()) SendCommand(m_defaultButtonId);
}

// The order matters: the font gives the base units, these give the client size, and the controls
// are placed inside the client area. A window that is already built is left as it is.
bool CDialog::BuildWindow() {
  if (m_template == nullptr) return false;
  if (m_created) return true;
  const kit::DialogTemplate& dialog = *m_template;

  const QFont font = kit::DialogFont(QString::fromUtf8(dialog.fontName), dialog.pointSize);
  setFont(font);
  m_units = kit::DialogBaseUnits::Measure(font);
  setWindowTitle(QString::fromUtf8(dialog.caption));
  const bool sizable = (dialog.style & kit::kThickFrame) != 0;
  Qt::WindowFlags flags = kit::kDialogFrame;
  if (!(dialog.style & kit::kSysMenu)) flags &= ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  if (dialog.style & kit::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (sizable && (dialog.style & kit::kMaximizeBox)) {
    flags |= Qt::WindowMaximizeButtonHint;
    // Several window managers offer no maximising to a dialog; a window
    // with no owner may be an ordinary one.
    if (parentWidget() == nullptr) flags = (flags & ~Qt::WindowType_Mask) | Qt::Window;
  }
  // Changing the flags hides a window that is showing, so this has to come before the show or exec
  // that follows the build.
  setWindowFlags(flags);

  int menuHeight = 0;
  if (dialog.menuId != 0) {
    if (const kit::MenuTemplate* menu = kit::FindMenuTemplate(dialog.menuId)) {
      m_menuBar = kit::BuildMenuBar(*menu, this, [this](int id) { SendCommand(id); });
      menuHeight = m_menuBar->sizeHint().height();
    }
  }
  const QSize client(m_units.MapX(dialog.cx), m_units.MapY(dialog.cy));
  m_clientArea = new QWidget(this);
  m_clientArea->setGeometry(0, menuHeight, client.width(), client.height());
  if (m_menuBar) m_menuBar->setGeometry(0, 0, client.width(), menuHeight);
  // LayOut measures growth against this size, without the menu bar's height.
  m_designClient = client;
  m_menuHeight = menuHeight;
  const QSize window(client.width(), client.height() + menuHeight);
  if (sizable) {
    // The template's size at every start, whatever the window was sized to before.
    setWindowState(Qt::WindowNoState);
    setMinimumSize(window);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(window);
  } else {
    setFixedSize(window);
  }

  m_defaultButtonId = 0;
  m_anchored.clear();
  for (const kit::BuiltControl& built : kit::BuildControls(dialog, m_clientArea, m_units)) {
    const kit::ControlTemplate& control = *built.control;
    // built.control points into dialog.controls, so the difference is the control's index, and
    // layout is read at the same index: the third control uses layout[2]. Controls beyond the end
    // of layout stay where they are.
    const auto place = static_cast<size_t>(built.control - dialog.controls.data());
    if (sizable && place < dialog.layout.size()) {
      const kit::ControlLayout& layout = dialog.layout[place];
      if (layout.moveX != 0 || layout.moveY != 0 || layout.sizeX != 0 || layout.sizeY != 0)
        m_anchored.push_back({built.widget, built.widget->geometry(), layout});
    }
    if (control.kind == kit::ControlKind::kPushButton && (control.style & kit::kDefault)) {
      m_defaultButtonId = control.id;
    }
    // Controls with IDC_STATIC get no wrapper and send no command, so GetDlgItem can't find them.
    if (control.id != IDC_STATIC) WireControl(control.id, built.widget);
  }
  if (dialog.style & kit::kSysMenu) BuildSystemMenu();

  // Set before OnInitDialog runs: DestroyWindow does nothing unless m_created is true, and an
  // EndDialog made during initialisation must not be overwritten.
  m_created = true;
  m_ended = false;
  m_result = 0;
  return true;
}

void CDialog::BuildSystemMenu() {
  m_systemMenuWidget = new QMenu(this);
  m_systemMenu = std::make_unique<CMenu>(m_systemMenuWidget, [this](int id) { OnSysCommand(id); });
  // The same two styles that give the frame its maximise button in BuildWindow.
  const bool maximizable = (m_template->style & kit::kThickFrame) && (m_template->style & kit::kMaximizeBox);
  if (maximizable) m_systemMenu->AppendMenu(MF_STRING, SC_RESTORE, QStringLiteral("元のサイズに戻す(&R)"));
  if (m_template->style & kit::kMinimizeBox) {
    m_systemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, QStringLiteral("最小化(&N)"));
  }
  if (maximizable) m_systemMenu->AppendMenu(MF_STRING, SC_MAXIMIZE, QStringLiteral("最大化(&X)"));
  m_systemMenu->AppendMenu(MF_STRING, SC_CLOSE, QStringLiteral("閉じる(&C)\tAlt+F4"));
}

// Check boxes and radio buttons are abstract buttons too. Their clicked signal follows the user's
// action, not setChecked, so checking one from code sends no command. If an id occurs twice, the
// later control replaces the earlier in both maps.
void CDialog::WireControl(int id, QWidget* widget) {
  std::unique_ptr<CWnd> item;
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    connect(button, &QAbstractButton::clicked, this, [this, id] { SendCommand(id); });
    item = std::make_unique<CButton>();
  } else {
    item = std::make_unique<CWnd>();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // Text set from code also raises this signal, so an update handler that changes its own edit
    // box is entered again.
    connect(edit, &QLineEdit::textChanged, this, [this, id] { SendUpdate(id); });
  }
  item->Attach(widget, id);
  m_items[id] = std::move(item);
  m_widgets[id] = widget;
}

void CDialog::RunInitDialog() {
  // A false result from OnInitDialog means that it has set the focus itself.
  if (OnInitDialog() && !m_ended) FocusFirstTabStop();
}

void CDialog::FocusFirstTabStop() {
  for (const kit::ControlTemplate& control : m_template->controls) {
    if (!(control.style & kit::kTabStop)) continue;
    QWidget* widget = ControlWidget(control.id);
    // isHidden rather than !isVisible: the window isn't shown yet, so no control is visible, while
    // isHidden is true only for one hidden explicitly or not yet shown on its own.
    if (widget != nullptr && widget->isEnabled() && !widget->isHidden()) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

// m_created is cleared first, so a repeated call returns at once. Wrappers are detached and
// dropped while their widgets still exist, and OnDestroy comes last, when GetDlgItem finds nothing
// any more.
void CDialog::DestroyWindow() {
  if (!m_created) return;
  m_created = false;
  for (auto& [id, timer] : m_timers) timer->stop();
  for (CWnd* control : m_boundControls) control->Detach();
  m_boundControls.clear();
  m_items.clear();
  m_widgets.clear();
  m_anchored.clear();
  m_systemMenu.reset();
  // The controls may be on the call stack (a click that ended the window):
  // they go when control returns to the event loop.
  for (QWidget* part : {static_cast<QWidget*>(m_clientArea.data()), static_cast<QWidget*>(m_menuBar.data()),
                        static_cast<QWidget*>(m_systemMenuWidget.data())}) {
    if (part == nullptr) continue;
    part->hide();
    part->deleteLater();
  }
  // The widgets live on until the event loop deletes them; clearing the pointers now lets a new
  // build start without touching the old ones.
  m_clientArea = nullptr;
  m_menuBar = nullptr;
  m_systemMenuWidget = nullptr;
  OnDestroy();
}
