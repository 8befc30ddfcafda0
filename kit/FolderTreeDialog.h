// The folder picker's window: a modal tree of the file system's folders from
// its root, filled a level at a time as the user opens a folder. A folder is
// read off the UI thread (SubfolderReader.h): until its folders arrive it
// shows one row saying it is being read, and the tree answers meanwhile,
// however long the disk takes. What arrives is added a slice at a time, and
// never moves the row the user looks at. Names are
// read as bytes and shown through the decoder it is given, so every folder
// can be reached and returned whatever bytes its name and its parents' names
// hold, valid in the code page or not. Folders only; links to folders are
// shown as folders and returned as the link's own path. Hidden folders (names
// beginning with ".") are left out, as file choosers do by default. OK is
// enabled only while a folder is selected. It may be opened at a folder,
// which is then brought into view with the folders on its way opened
// (hidden ones on the way included). It stands over its owner's window as
// the kit's dialogs do (OwnedWindow.h). UI thread.
#pragma once

#include <QDialog>
#include <QTimer>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "DisplayText.h"
#include "SubfolderReader.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kit {

class FolderTreeDialog : public QDialog {
  Q_OBJECT

 public:
  FolderTreeDialog(QWidget* owner, const QString& title, BytesToText decode);

  // The selected folder's path, without a final "/" except for the root;
  // empty when none is selected.
  std::string SelectedPath() const;

  // Opens the folders down to path (bytes, from the root) and path itself,
  // and makes it the current folder, selected when select is. False, leaving the tree at the
  // root, when path is not a folder.
  bool OpenAt(const std::string& path, bool select);

  // Whether a folder opened is still being read or added to the tree.
  bool IsReading() const { return !m_reading.empty() || !m_pendingChildren.empty(); }
  // Whether the folders in item's folder are still to come, all or some.
  bool IsReading(const QTreeWidgetItem* item) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Subfolders read for an item and not yet added under it. They are added a
  // slice at a time, so that a folder of many subfolders never freezes the
  // window.
  struct PendingChildren {
    QTreeWidgetItem* item;
    std::vector<Subfolder> folders;
    size_t next = 0;
    int at = 0;  // where the next new child goes
    // The children it had before, by path: those on the way to a folder.
    std::unordered_map<std::string, QTreeWidgetItem*> present;
  };

  void Open(QTreeWidgetItem* item);
  void Reveal(QTreeWidgetItem* item);
  void Fill(QTreeWidgetItem* item);
  void QueueListedFolders(const std::string& path, std::vector<Subfolder>& folders);
  void AddSlice();
  void AddFolders(PendingChildren& pending, size_t count);
  QTreeWidgetItem* ChildFor(QTreeWidgetItem* parent, const std::string& name);
  void UpdateOk();

  BytesToText m_decode;
  QTreeWidget* m_tree;
  QPushButton* m_ok;
  // Items whose folders are being read, by path; items are never removed.
  std::map<std::string, QTreeWidgetItem*> m_reading;
  std::deque<PendingChildren> m_pendingChildren;
  QTimer m_addTimer;
  SubfolderReader m_reader;  // last: its answers reach nothing gone before it
};

}  // namespace kit
