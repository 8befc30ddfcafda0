#include "CFolderBrowser.h"

#include <unistd.h>

#include <QStringList>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string_view>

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

std::string WorkingDirectory() {
  std::unique_ptr<char, void (*)(void*)> path(getcwd(nullptr, 0), free);
  return path ? std::string(path.get()) : std::string();
}

// Only the user's own folder is offered selected: home is where to look
// from, and the root (where the tree stands anyway) no folder to sort.
void OpenAtStart(kit::FolderTreeDialog& dialog, const std::string& initial) {
  if (!initial.empty()) {
    const std::string base = initial[0] == '/' ? std::string() : WorkingDirectory();
    if ((initial[0] == '/' || !base.empty()) &&
        dialog.OpenAt(base.empty() ? initial : base + "/" + initial, true))
      return;
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/' &&
      std::string_view(home).find_first_not_of('/') != std::string_view::npos)
    dialog.OpenAt(home, false);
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
    OpenAtStart(dialog, m_initialFolder);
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
