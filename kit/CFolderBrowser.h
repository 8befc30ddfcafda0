// The folder picker, made for an owner window. It opens at its initial
// folder when that is a folder (a relative path taken from the working
// directory), else at the home folder ($HOME), else at the root of the file
// system, and gives back the chosen folder's path as bytes, or no choice;
// names are shown through the registered display decoder (DisplayText.h).
// UI thread. Tests queue the picker's answers through SetNextAnswer.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class CFolderBrowser {
 public:
  explicit CFolderBrowser(QWidget* owner);

  // On a choice, path receives the folder's path, its bytes as the file
  // system holds them, and the result is true; otherwise path is left alone.
  bool BrowseForFolder(const QString& title, std::string& path);
  // Bytes; the picker opens there, the folder selected, when it is one;
  // else at home, nothing selected.
  void SetInitialFolder(std::string path) { m_initialFolder = std::move(path); }

  // Seam: the next picker answers with path (bytes), or as cancelled when it
  // is nullopt, without being shown.
  static void SetNextAnswer(std::optional<std::string> path);
  // The titles of the pickers asked for, answered or shown.
  static QStringList TitlesShown();
  static void ResetSeam();

 private:
  QPointer<QWidget> m_owner;
  std::string m_initialFolder;
};
