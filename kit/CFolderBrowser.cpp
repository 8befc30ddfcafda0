#include "CFolderBrowser.h"

#include <QStringList>
#include <deque>

#include "DisplayText.h"
#include "FolderTreeDialog.h"

namespace {

struct SeamState {
  std::deque<std::optional<std::string>> answers;
  QStringList titles;
};

SeamState& Seam() {
  static SeamState state;
  return state;
}

}  // namespace

CFolderBrowser::CFolderBrowser(QWidget* owner) : m_owner(owner) {}

bool CFolderBrowser::BrowseForFolder(const QString& title, std::string& path) {
  Seam().titles.append(title);
  std::string chosen;
  if (!Seam().answers.empty()) {
    std::optional<std::string> answer = std::move(Seam().answers.front());
    Seam().answers.pop_front();
    if (answer) chosen = std::move(*answer);
  } else {
    // Our own tree rather than the platform's dialog: Qt decodes file names
    // as UTF-8 whatever the locale, and could neither show nor return a name
    // that is not.
    kit::FolderTreeDialog dialog(m_owner, title, kit::DisplayDecoder());
    if (dialog.exec() == QDialog::Accepted) chosen = dialog.SelectedPath();
  }
  if (chosen.empty()) return false;
  path = std::move(chosen);
  return true;
}

void CFolderBrowser::SetNextAnswer(std::optional<std::string> path) {
  Seam().answers.push_back(std::move(path));
}

QStringList CFolderBrowser::TitlesShown() {
  return Seam().titles;
}

void CFolderBrowser::ResetSeam() {
  Seam().answers.clear();
  Seam().titles.clear();
}
