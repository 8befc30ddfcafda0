// Takes a folder dropped on a window from a file manager: a text/uri-list
// holding one local file URL. A folder is put as itself, a file as the folder
// that holds it, always ending in "/". The path keeps the URL's
// percent-decoded bytes, so a name in any code page arrives unchanged.
// Anything else (several URLs, another scheme, plain text, a path that is
// not there) is refused as the drag enters, so no drop cursor shows; so is
// every drop while the progress window or another modal window is up.
// UI thread.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/FileServices.h"

class QMimeData;
class QWidget;

class FolderDropTarget : public QObject {
 public:
  using PutFolder = std::function<void(const std::string& folder)>;

  // services and the receiver of put outlive this object.
  FolderDropTarget(const zentabi::FileServices& services, PutFolder put);

  // Takes drops anywhere on window, its text box too (which would otherwise
  // take a dropped URL as text). Once its controls exist.
  void Attach(QWidget& window);

  // The folder text a drop of data would put; nothing when refused.
  std::optional<std::string> FolderOf(const QMimeData& data) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Accepting() const;

  const zentabi::FileServices& m_services;
  PutFolder m_put;
  QWidget* m_window = nullptr;
};

// The local path a text/uri-list names when it holds exactly one file URL
// (file:///path, file://localhost/path or file:/path), percent-decoded to
// bytes; nothing for any other list.
std::optional<std::string> LocalPathOfUriList(std::string_view uriList);
