#include "FolderTreeDialog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

namespace kit {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

struct Subfolder {
  std::string name;
  QString shown;
  bool link = false;
};

// The folders directly in path, in the order a user looks for them: by the
// shown name without regard to case, ties by the bytes.
std::vector<Subfolder> ReadSubfolders(const std::string& path, const BytesToText& decode) {
  std::vector<Subfolder> folders;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  if (!dir) return folders;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    bool link = entry->d_type == DT_LNK;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || link) {
      struct stat status {};
      if (entry->d_type == DT_UNKNOWN &&
          fstatat(dirfd(dir.get()), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        link = S_ISLNK(status.st_mode);
      folder = fstatat(dirfd(dir.get()), name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    if (folder) folders.push_back({name, decode(name), link});
  }
  std::sort(folders.begin(), folders.end(), [](const Subfolder& a, const Subfolder& b) {
    const int order = a.shown.compare(b.shown, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return folders;
}

std::string PathOf(const QTreeWidgetItem* item) {
  return item->data(0, kPathRole).toByteArray().toStdString();
}

QTreeWidgetItem* MakeItem(const std::string& path, const QString& shown, const QIcon& icon) {
  auto* item = new QTreeWidgetItem(QStringList{shown});
  item->setData(0, kPathRole, QByteArray::fromStdString(path));
  item->setIcon(0, icon);
  // Whether it holds folders is known once it is opened.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

}  // namespace

FolderTreeDialog::FolderTreeDialog(QWidget* owner, const QString& title, BytesToText decode)
    : QDialog(owner), m_decode(std::move(decode)), m_tree(new QTreeWidget(this)) {
  setWindowTitle(title);
  setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);

  m_tree->setHeaderHidden(true);
  m_tree->setColumnCount(1);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_tree->header()->setStretchLastSection(false);

  auto* buttons = new QDialogButtonBox(this);
  m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  m_ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tree);
  layout->addWidget(buttons);
  resize(340, 400);

  connect(m_tree, &QTreeWidget::itemExpanded, this, &FolderTreeDialog::Open);
  connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &FolderTreeDialog::UpdateOk);
  // The picker opens at the root with nothing selected.
  QTreeWidgetItem* root = MakeItem("/", QStringLiteral("/"), style()->standardIcon(QStyle::SP_DriveHDIcon));
  m_tree->addTopLevelItem(root);
  root->setExpanded(true);
  UpdateOk();
}

std::string FolderTreeDialog::SelectedPath() const {
  const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
  return selected.size() == 1 ? PathOf(selected.front()) : std::string();
}

void FolderTreeDialog::Open(QTreeWidgetItem* item) {
  Fill(item);
  // Bring what the folder holds into view, keeping the folder itself there.
  if (m_tree->isVisible() && item->childCount() > 0) {
    m_tree->scrollToItem(item->child(item->childCount() - 1));
    m_tree->scrollToItem(item);
  }
}

void FolderTreeDialog::Fill(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  const std::string path = PathOf(item);
  const std::string prefix = path == "/" ? path : path + "/";
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon linkIcon = style()->standardIcon(QStyle::SP_DirLinkIcon);
  QList<QTreeWidgetItem*> children;
  for (const Subfolder& folder : ReadSubfolders(path, m_decode))
    children.append(MakeItem(prefix + folder.name, folder.shown, folder.link ? linkIcon : folderIcon));
  item->addChildren(children);
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void FolderTreeDialog::UpdateOk() {
  m_ok->setEnabled(m_tree->selectedItems().size() == 1);
}

}  // namespace kit
