#include "FolderTreeDialog.h"

#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "OwnedWindow.h"

namespace kit {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;
constexpr int kPlaceholderRole = Qt::UserRole + 2;
constexpr int kRevealRole = Qt::UserRole + 3;

// Folders added to the tree in one turn of the event loop: a folder of many
// thousands of folders is added over several, the tree answering between.
constexpr size_t kAddedAtOnce = 500;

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

// The row under an item while its folders are being read.
QTreeWidgetItem* MakePlaceholder() {
  const QString text = QStringLiteral("読み込み中...");
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setData(0, kPlaceholderRole, true);
  item->setData(0, Qt::AccessibleTextRole, text);
  item->setData(0, Qt::AccessibleDescriptionRole,
                QStringLiteral("このフォルダの中のフォルダを読み込んでいます。"));
  item->setFlags(Qt::ItemNeverHasChildren);
  return item;
}

void RemovePlaceholder(QTreeWidgetItem* item) {
  for (int i = item->childCount() - 1; i >= 0; --i) {
    if (item->child(i)->data(0, kPlaceholderRole).toBool()) delete item->takeChild(i);
  }
}

}  // namespace

FolderTreeDialog::FolderTreeDialog(QWidget* owner, const QString& title, BytesToText decode)
    : QDialog(owner),
      m_decode(decode),
      m_tree(new QTreeWidget(this)),
      m_reader(std::move(decode), [this](const std::string& path, std::vector<Subfolder>& folders) {
        QueueListedFolders(path, folders);
      }) {
  setWindowFlags(kDialogFrame);
  setWindowTitle(title);
  setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);

  m_tree->setHeaderHidden(true);
  m_tree->setColumnCount(1);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_tree->header()->setStretchLastSection(false);
  // Rows that arrive above the one in view move it by pixels, and so does
  // the scroll that puts it back.
  m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_addTimer.setSingleShot(true);
  m_addTimer.setInterval(0);
  connect(&m_addTimer, &QTimer::timeout, this, &FolderTreeDialog::AddSlice);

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

// The item of name in an opened parent, added at once when the parent's
// folders have not arrived (they take their places around it), and when the
// tree leaves it out (a hidden one) but it is on the way.
QTreeWidgetItem* FolderTreeDialog::ChildFor(QTreeWidgetItem* parent, const std::string& name) {
  const std::string parentPath = PathOf(parent);
  const std::string path = (parentPath == "/" ? parentPath : parentPath + "/") + name;
  for (int i = 0; i < parent->childCount(); ++i) {
    if (PathOf(parent->child(i)) == path) return parent->child(i);
  }
  if (!IsFolder(path)) return nullptr;
  QTreeWidgetItem* item =
      MakeItem(path, m_decode(name),
               style()->standardIcon(IsLink(path) ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon));
  RemovePlaceholder(parent);
  parent->addChild(item);
  return item;
}

void FolderTreeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceOverOwner(*this);
  // Laid out only now: the folder it opened at is brought into view.
  if (QTreeWidgetItem* current = m_tree->currentItem(); current != nullptr) {
    m_tree->scrollToItem(current, QAbstractItemView::PositionAtCenter);
  }
}

void FolderTreeDialog::Open(QTreeWidgetItem* item) {
  if (!m_tree->isVisible()) {
    Fill(item);
  } else if (item->data(0, kFilledRole).toBool() && !IsReading(item)) {
    Reveal(item);
  } else {
    item->setData(0, kRevealRole, true);  // once what it holds is there
    Fill(item);
  }
}

// Brings what an open folder holds into view, keeping the folder itself there.
void FolderTreeDialog::Reveal(QTreeWidgetItem* item) {
  if (!item->isExpanded() || item->childCount() == 0) return;
  m_tree->scrollToItem(item->child(item->childCount() - 1));
  m_tree->scrollToItem(item);
}

void FolderTreeDialog::Fill(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  const std::string path = PathOf(item);
  m_reading.emplace(path, item);
  if (item->childCount() == 0) item->addChild(MakePlaceholder());
  m_reader.Read(path);
}

bool FolderTreeDialog::IsReading(const QTreeWidgetItem* item) const {
  return m_reading.contains(PathOf(item)) ||
         std::any_of(m_pendingChildren.begin(), m_pendingChildren.end(),
                     [item](const PendingChildren& pending) { return pending.item == item; });
}

void FolderTreeDialog::QueueListedFolders(const std::string& path, std::vector<Subfolder>& folders) {
  const auto reading = m_reading.find(path);
  if (reading == m_reading.end()) return;
  m_pendingChildren.push_back({reading->second, std::move(folders), 0, 0, {}});
  m_reading.erase(reading);
  m_addTimer.start();
}

void FolderTreeDialog::AddSlice() {
  if (m_pendingChildren.empty()) return;
  PendingChildren& pending = m_pendingChildren.front();
  QTreeWidgetItem* item = pending.item;
  // What the user looks at stays where it is: the current folder when in
  // view, else the top row.
  QTreeWidgetItem* anchor = m_tree->currentItem();
  const QRect viewport = m_tree->viewport()->rect();
  if (anchor == nullptr || !viewport.intersects(m_tree->visualItemRect(anchor)))
    anchor = m_tree->itemAt(viewport.topLeft());
  // A row saying a folder is being read may go in this slice; its folder stays.
  if (anchor != nullptr && anchor->data(0, kPlaceholderRole).toBool()) anchor = anchor->parent();
  const int anchorTop = anchor != nullptr ? m_tree->visualItemRect(anchor).top() : 0;

  if (pending.next == 0) RemovePlaceholder(item);
  AddFolders(pending, std::min(kAddedAtOnce, pending.folders.size() - pending.next));
  const bool done = pending.next == pending.folders.size();
  if (done) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);

  if (anchor != nullptr && m_tree->isVisible()) {
    const int moved = m_tree->visualItemRect(anchor).top() - anchorTop;
    if (moved != 0) m_tree->verticalScrollBar()->setValue(m_tree->verticalScrollBar()->value() + moved);
  }
  if (done) {
    if (item->data(0, kRevealRole).toBool()) Reveal(item);
    m_pendingChildren.pop_front();
  }
  if (!m_pendingChildren.empty()) m_addTimer.start();
}

// Adds the next count folders among the item's children, in their order;
// a child already there (one on the way to a folder opened at) stays and
// the folders after it follow it.
void FolderTreeDialog::AddFolders(PendingChildren& pending, size_t count) {
  QTreeWidgetItem* item = pending.item;
  const std::string path = PathOf(item);
  const std::string prefix = path == "/" ? path : path + "/";
  if (pending.next == 0) {
    for (int i = 0; i < item->childCount(); ++i)
      pending.present.emplace(PathOf(item->child(i)), item->child(i));
  }
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon linkIcon = style()->standardIcon(QStyle::SP_DirLinkIcon);
  QList<QTreeWidgetItem*> run;
  const auto addRun = [&] {
    item->insertChildren(pending.at, run);
    pending.at += static_cast<int>(run.size());
    run.clear();
  };
  for (const size_t end = pending.next + count; pending.next < end; ++pending.next) {
    const Subfolder& folder = pending.folders[pending.next];
    const std::string childPath = prefix + folder.name;
    if (const auto there = pending.present.find(childPath); there != pending.present.end()) {
      addRun();
      pending.at = item->indexOfChild(there->second) + 1;
      continue;
    }
    run.append(MakeItem(childPath, folder.shown, folder.link ? linkIcon : folderIcon));
  }
  addRun();
}

void FolderTreeDialog::UpdateOk() {
  m_ok->setEnabled(m_tree->selectedItems().size() == 1);
}

}  // namespace kit
