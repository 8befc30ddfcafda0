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

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::vector<std::string> NamesOf(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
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

bool FolderTreeDialog::OpenAt(const std::string& path, bool select) {
  if (path.empty() || path[0] != '/' || !IsFolder(path)) return false;
  std::vector<std::string> names = NamesOf(path);
  // "." and ".." name other folders than the tree's way down: the kernel's
  // own answer says which.
  if (std::any_of(names.begin(), names.end(),
                  [](const std::string& name) { return name == "." || name == ".."; })) {
    std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), free);
    if (!real) return false;
    names = NamesOf(real.get());
  }
  QTreeWidgetItem* item = m_tree->topLevelItem(0);
  for (const std::string& name : names) {
    item->setExpanded(true);
    item = ChildFor(item, name);
    if (item == nullptr) return false;
  }
  item->setExpanded(true);  // what it holds is what the user looks for next
  m_tree->setCurrentItem(item, 0,
                         select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
  m_tree->scrollToItem(item);
  return true;
}

// The item of name in an opened parent; a folder the tree leaves out (a
// hidden one) is added when it is on the way.
QTreeWidgetItem* FolderTreeDialog::ChildFor(QTreeWidgetItem* parent, const std::string& name) {
  Fill(parent);
  const std::string parentPath = PathOf(parent);
  const std::string path = (parentPath == "/" ? parentPath : parentPath + "/") + name;
  for (int i = 0; i < parent->childCount(); ++i) {
    if (PathOf(parent->child(i)) == path) return parent->child(i);
  }
  if (!IsFolder(path)) return nullptr;
  QTreeWidgetItem* item =
      MakeItem(path, m_decode(name),
               style()->standardIcon(IsLink(path) ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon));
  parent->addChild(item);
  return item;
}

void FolderTreeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Laid out only now: the folder it opened at is brought into view.
  if (QTreeWidgetItem* current = m_tree->currentItem(); current != nullptr) {
    m_tree->scrollToItem(current, QAbstractItemView::PositionAtCenter);
  }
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
