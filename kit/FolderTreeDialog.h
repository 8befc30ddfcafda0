// The folder picker's window: a modal tree of the file system's folders from
// its root, filled a level at a time as the user opens a folder. Names are
// read as bytes and shown through the decoder it is given, so every folder
// can be reached and returned whatever bytes its name and its parents' names
// hold, valid in the code page or not. Folders only; links to folders are
// shown as folders and returned as the link's own path. Hidden folders (names
// beginning with ".") are left out, as file choosers do by default. OK is
// enabled only while a folder is selected. It may be opened at a folder,
// which is then brought into view with the folders on its way opened
// (hidden ones on the way included). UI thread.
#pragma once

#include <QDialog>
#include <string>

#include "DisplayText.h"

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

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Open(QTreeWidgetItem* item);
  void Fill(QTreeWidgetItem* item);
  QTreeWidgetItem* ChildFor(QTreeWidgetItem* parent, const std::string& name);
  void UpdateOk();

  BytesToText m_decode;
  QTreeWidget* m_tree;
  QPushButton* m_ok;
};

}  // namespace kit
