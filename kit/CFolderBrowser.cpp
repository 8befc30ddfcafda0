#include "CFolderBrowser.h"

#include <QFileDialog>
#include <QStringList>
#include <deque>

#include "CodePage.h"

namespace {

struct SeamState {
  std::deque<std::optional<QString>> answers;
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
  QString chosen;
  if (!Seam().answers.empty()) {
    std::optional<QString> answer = Seam().answers.front();
    Seam().answers.pop_front();
    if (answer) chosen = *answer;
  } else {
    chosen =
        QFileDialog::getExistingDirectory(m_owner, title, QStringLiteral("/"), QFileDialog::ShowDirsOnly);
  }
  if (chosen.isEmpty()) return false;
  path = zentabi::ActiveCodePage().FromUtf8(chosen.toStdString());
  return true;
}

void CFolderBrowser::SetNextAnswer(std::optional<QString> path) {
  Seam().answers.push_back(std::move(path));
}

QStringList CFolderBrowser::TitlesShown() {
  return Seam().titles;
}

void CFolderBrowser::ResetSeam() {
  Seam().answers.clear();
  Seam().titles.clear();
}
