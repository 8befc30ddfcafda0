#include "UnslashedFolder.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimerEvent>

#include "files/FileServices.h"

UnslashedFolder::UnslashedFolder(std::function<void()> changed)
    : m_changed(std::move(changed)), m_fs(&zentabi::PosixFileSystem()) {}

UnslashedFolder::~UnslashedFolder() = default;

void UnslashedFolder::Attach(QLineEdit& box) {
  m_box = &box;
  box.installEventFilter(this);
}

void UnslashedFolder::LookUpFolderText(const std::string& folderText) {
  m_waiting.stop();
  m_lookup.reset();
  if (folderText.empty() || folderText.ends_with('/')) return;
  m_lookup = std::make_unique<DroppedPathLookup>(zentabi::FileServices(*m_fs), folderText);
  if (!m_lookup->Answered(kAnswerWait)) m_waiting.start(static_cast<int>(kLookAgain.count()), this);
}

bool UnslashedFolder::NamesFolder(std::chrono::milliseconds wait) const {
  if (m_lookup == nullptr || !m_lookup->Answered(wait)) return false;
  // The lookup gives a file's own folder; only the text itself with a "/" is this folder.
  const std::optional<std::string>& folder = m_lookup->Folder();
  return folder.has_value() && *folder == m_lookup->Path() + '/';
}

void UnslashedFolder::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_waiting.timerId()) {
    QObject::timerEvent(event);
    return;
  }
  if (m_lookup == nullptr || !m_lookup->Answered()) return;
  m_waiting.stop();
  m_changed();
}

bool UnslashedFolder::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_box || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = (key->key() == Qt::Key_Return && key->modifiers() == Qt::NoModifier) ||
                     (key->key() == Qt::Key_Enter && (key->modifiers() & ~Qt::KeypadModifier) == 0);
  // The wait is Enter's: a disk slower than that leaves Enter as it was.
  if (!enter || !NamesFolder(kAnswerWait)) return false;
  m_box->end(false);
  // Typed as the user would type it, so the box's undo takes it back; the
  // text's update lists the folder.
  m_box->insert(QStringLiteral("/"));
  return true;
}
