#include "FolderDropTarget.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "WindowGlobals.h"

namespace {

constexpr char kUriListType[] = "text/uri-list";

// The answer for what names no folder, whatever the disk holds.
const std::optional<std::string> kRefused;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The percent-decoded bytes of a URL's path; nothing for a bad escape, a
// zero byte (no path holds one) or a query or fragment (no file has one).
std::optional<std::string> DecodedPath(std::string_view path) {
  std::string bytes;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '?' || c == '#') return std::nullopt;
    if (c == '%') {
      if (i + 2 >= path.size()) return std::nullopt;
      const int high = HexValue(path[i + 1]);
      const int low = HexValue(path[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    bytes += c;
  }
  return bytes;
}

}  // namespace

std::optional<std::string> LocalPathOfUriList(std::string_view uriList) {
  std::optional<std::string_view> only;
  while (!uriList.empty()) {
    const size_t end = uriList.find('\n');
    std::string_view line = uriList.substr(0, end);
    uriList.remove_prefix(end == std::string_view::npos ? uriList.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // Several things dropped name no one folder.
    if (only) return std::nullopt;
    only = line;
  }
  if (!only || !StartsWithNoCase(*only, "file:")) return std::nullopt;
  std::string_view rest = only->substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    // Another machine's file is not this machine's path.
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  return DecodedPath(rest);
}

FolderDropTarget::FolderDropTarget(const zentabi::FileServices& services, PutFolder put)
    : m_services(services), m_put(std::move(put)) {}

FolderDropTarget::~FolderDropTarget() = default;

void FolderDropTarget::Attach(QWidget& window) {
  m_window = &window;
  window.setAcceptDrops(true);
  window.installEventFilter(this);
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (child->acceptDrops()) child->installEventFilter(this);
  }
}

const std::optional<std::string>* FolderDropTarget::Answer(const QMimeData& data, QEvent::Type type) {
  if (!data.hasFormat(QString::fromLatin1(kUriListType))) return &kRefused;
  const QByteArray list = data.data(QString::fromLatin1(kUriListType));
  std::optional<std::string> path = LocalPathOfUriList(std::string_view(list.constData(), list.size()));
  if (!path) return &kRefused;
  if (m_lookup == nullptr || m_lookup->Path() != *path) {
    m_previous.reset();
    m_lookup = std::make_unique<DroppedPathLookup>(m_services, std::move(*path));
  } else if (type == QEvent::DragEnter && m_lookup->Answered()) {
    // The folder may have come or gone since the last entry.
    m_previous = std::move(m_lookup);
    m_lookup = std::make_unique<DroppedPathLookup>(m_services, std::move(*path));
  }
  const bool mayWait = type != QEvent::DragMove && m_previous == nullptr;
  if (m_lookup->Answered(mayWait ? kAnswerWait : std::chrono::milliseconds(0))) return &m_lookup->Folder();
  return m_previous != nullptr ? &m_previous->Folder() : nullptr;
}

bool FolderDropTarget::Accepting() const {
  if (g_pProgressDlg != nullptr) return false;
  const QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || modal == m_window;
}

bool FolderDropTarget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QObject::eventFilter(watched, event);
  }
  auto* drop = static_cast<QDropEvent*>(event);
  const std::optional<std::string>* folder =
      Accepting() && drop->mimeData() != nullptr ? Answer(*drop->mimeData(), type) : &kRefused;
  // An entry the disk has not answered yet is taken, so that the moves after
  // it still come, each refusing until the answer is in.
  const bool accept = folder != nullptr ? folder->has_value() : type == QEvent::DragEnter;
  if (!accept) {
    drop->ignore();
    return true;
  }
  // Nothing is done to the dropped item: a copy never lets its source delete it.
  drop->setDropAction(drop->possibleActions() & Qt::CopyAction ? Qt::CopyAction : drop->proposedAction());
  drop->accept();
  if (type == QEvent::Drop) m_put(**folder);
  return true;
}
