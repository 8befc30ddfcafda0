// Takes a folder dropped on a window from a file manager: a text/uri-list
// holding one local file URL. A folder is put as itself, a file as the folder
// that holds it, always ending in "/". The path keeps the URL's
// percent-decoded bytes, so a name in any code page arrives unchanged.
// Anything else (several URLs, another scheme, plain text, a path that is
// not there) is refused as the drag enters, so no drop cursor shows; so is
// every drop while the progress window or another modal window is up.
// Whether the path is there is looked at off the UI thread
// (DroppedPathLookup.h): the drag's entry waits a moment for the answer, and
// a disk slower than that leaves the drag without a drop cursor until the
// answer is in, the window answering throughout.
// UI thread.
#pragma once

#include <QEvent>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DroppedPathLookup.h"
#include "files/FileServices.h"

class QMimeData;
class QWidget;

class FolderDropTarget : public QObject {
 public:
  using PutFolder = std::function<void(const std::string& folder)>;

  // services and the receiver of put outlive this object.
  FolderDropTarget(const zentabi::FileServices& services, PutFolder put);
  ~FolderDropTarget() override;

  // Takes drops anywhere on window, its text box too (which would otherwise
  // take a dropped URL as text). Once its controls exist.
  void Attach(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the drag's entry and its drop wait for the disk at most: a local
  // disk answers well within it, and the window still answers in time.
  static constexpr std::chrono::milliseconds kAnswerWait{25};

  bool Accepting() const;
  // The folder text a drop of data would put, nothing when refused; null
  // while the disk has not answered. A drag's entry looks anew, and waits a
  // moment for the answer unless the one before for the same path stands in
  // until then; a move never waits.
  const std::optional<std::string>* Answer(const QMimeData& data, QEvent::Type type);

  const zentabi::FileServices& m_services;
  PutFolder m_put;
  QWidget* m_window = nullptr;
  std::unique_ptr<DroppedPathLookup> m_lookup;
  std::unique_ptr<DroppedPathLookup> m_previous;  // answered, for the same path
};

// The local path a text/uri-list names when it holds exactly one file URL
// (file:///path, file://localhost/path or file:/path), percent-decoded to
// bytes; nothing for any other list.
std::optional<std::string> LocalPathOfUriList(std::string_view uriList);
