// The shell's "open" verb: hands a file or a web address to the desktop
// (QDesktopServices, which runs xdg-open). The outcome is not reported, as
// the callers do not look at it.
//
// Threads: any; the request is made on the UI thread and the call returns
// once it has been made. Tests record requests through ShellOpenSeam instead.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

// pathOrUrl is bytes: a web address ("scheme:...", read through the display
// decoder of DisplayText.h), or a path, taken from the working directory
// when relative. A path's bytes reach the desktop unchanged, whether or not
// they are valid UTF-8.
void ShellOpen(QWidget* owner, const std::string& pathOrUrl);

namespace kit {

QUrl ShellUrlFor(const std::string& pathOrUrl);
void ShellOpenUrl(QWidget* owner, const QUrl& url);

struct ShellOpenRequest {
  QUrl url;
  QPointer<QWidget> owner;
  bool madeOnUiThread = false;
};

// While recording, requests are kept here instead of reaching the desktop.
class ShellOpenSeam {
 public:
  static void Record(bool recording);
  static std::vector<ShellOpenRequest> Requests();
  static void Clear();
};

}  // namespace kit
