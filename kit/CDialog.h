// The dialog base class: a window built from a dialog template (res/) with
// absolute geometry from the template font's dialog base units, run modally
// (DoModal) or shown modelessly (Create, which tests use). Windows derive
// from it, override its hooks and map their commands and notifications to
// member functions in the constructor (MapCommand, MapUpdate).
//
// Commands: a button click or menu choice hands the control's id to
// SendCommand; a mapped handler runs, else IDOK runs OnOK, IDCANCEL
// OnCancel, ID_HELP opens the help file. Enter sends the default button's
// command when that button is enabled (IDOK when the window has no default
// button); Escape and the close box send IDCANCEL; F1 sends ID_HELP. The
// window menu (right click, Alt+Space) sends its commands to OnSysCommand.
//
// Lifecycle: the controls exist from the start of DoModal or Create until
// the window ends (EndDialog); OnDestroy runs after they are gone. Member
// wrappers bound by DDX_Control go inert then. UI thread throughout.
//
// A window with a parent is shown over its parent's window (OwnedWindow.h).
//
// A template with a thick frame makes a window the user may size from the
// template's size up (and maximise, with a maximise box); its controls then
// follow the template's layout (ControlLayout), each against the edges it
// names. Every window opens at its template's size.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "DialogBaseUnits.h"
#include "DialogTemplate.h"
#include "KitConstants.h"

class CButton;
class CDataExchange;
class CMenu;
class CWnd;
class QAction;
class QMenu;
class QMenuBar;
class QTimer;

class CDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CDialog(int templateId, QWidget* parent = nullptr);
  explicit CDialog(const kit::DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
  ~CDialog() override;

  // Builds the window, runs OnInitDialog, loops until EndDialog, and
  // returns EndDialog's code; -1 when the template is missing.
  int DoModal();
  // Builds the window, runs OnInitDialog and shows it without a loop of its own.
  bool Create();
  void EndDialog(int result);
  bool IsWindowCreated() const { return m_created; }

  // As a click on control id or a choice of menu command id would.
  void SendCommand(int id);

  CWnd* GetDlgItem(int id) const;
  CButton* GetDlgButton(int id) const;
  QWidget* ControlWidget(int id) const;
  void SetDlgItemText(int id, const QString& text);
  QString GetDlgItemText(int id) const;
  void CheckDlgButton(int id, int state);
  int IsDlgButtonChecked(int id) const;

  // The window menu that stands in for the system menu; nullptr when the
  // template has none or the window is not built.
  CMenu* GetSystemMenu() const { return m_systemMenu.get(); }
  // The menu bar's item for command id, or nullptr.
  QAction* FindMenuCommand(int id) const;
  // Enables or disables menu command id; false when there is no such command.
  bool EnableMenuItem(int id, bool enable);
  // What command id would do now, as its tooltip, status tip and "what's
  // this" text. (Its enabled state reaches screen readers through Qt.)
  bool SetMenuItemTip(int id, const QString& tip);
  // Shows menu template menuId as a pop-up at global and waits for it, as
  // TrackPopupMenu does; the chosen item's command goes to SendCommand.
  // prepare may enable or disable its items first (QAction data: the id).
  void TrackPopupMenu(int menuId, const QPoint& global, const std::function<void(QMenu& menu)>& prepare = {});

  void SetIcon(const QIcon& icon, bool bigIcon);
  // Starts (or restarts) timer id; OnTimer(id) runs at each expiry.
  int SetTimer(int id, int elapseMs, bool singleShot = false);
  bool KillTimer(int id);

  // Modal to this window; an empty caption stands for the application's name.
  int MessageBox(const QString& text, const QString& caption = {}, unsigned type = MB_OK);

  bool UpdateData(bool saveAndValidate = true);
  // Binds a member wrapper to control id (DDX_Control).
  void BindControl(int id, CWnd& control);

  const kit::DialogTemplate* Template() const { return m_template; }
  const kit::DialogBaseUnits& BaseUnits() const { return m_units; }

  void done(int result) override;
  void accept() override;
  void reject() override;

 protected:
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual void OnDestroy() {}
  virtual void OnTimer(int id);
  virtual void OnSysCommand(unsigned id);
  virtual void OnHelp();

  template <class Window>
  void MapCommand(int id, void (Window::*handler)()) {
    m_commandHandlers[id] = [this, handler] { (static_cast<Window*>(this)->*handler)(); };
  }
  // The edit box's update notification: every change of its text, typed or set.
  template <class Window>
  void MapUpdate(int editId, void (Window::*handler)()) {
    m_updateHandlers[editId] = [this, handler] { (static_cast<Window*>(this)->*handler)(); };
  }

  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CDialog(const kit::DialogTemplate* dialogTemplate, QWidget* parent);
  bool BuildWindow();
  void BuildSystemMenu();
  void ShowSystemMenu(const QPoint& where);
  // Places the client area and the controls that follow the window's size.
  void LayOut();
  void WireControl(int id, QWidget* widget);
  void RunInitDialog();
  void FocusFirstTabStop();
  void PressDefaultButton();
  void SendUpdate(int id);
  void DestroyWindow();

  const kit::DialogTemplate* m_template = nullptr;
  kit::DialogBaseUnits m_units;
  QPointer<QWidget> m_clientArea;
  QPointer<QMenuBar> m_menuBar;
  QPointer<QMenu> m_systemMenuWidget;
  std::unique_ptr<CMenu> m_systemMenu;
  std::map<int, std::unique_ptr<CWnd>> m_items;
  std::map<int, QPointer<QWidget>> m_widgets;
  std::vector<CWnd*> m_boundControls;
  // A sizable window's controls that follow its size, each with where the
  // template put it.
  struct Anchored {
    QPointer<QWidget> widget;
    QRect placed;
    kit::ControlLayout layout;
  };
  std::vector<Anchored> m_anchored;
  QSize m_designClient;
  int m_menuHeight = 0;
  std::map<int, std::function<void()>> m_commandHandlers;
  std::map<int, std::function<void()>> m_updateHandlers;
  std::map<int, QTimer*> m_timers;
  int m_defaultButtonId = 0;
  int m_result = 0;
  bool m_created = false;
  bool m_ended = false;
  bool m_inModalLoop = false;
};
