/*
 * Turns a byte string into a URL and hands it to the desktop on the UI thread, or stores it while
 * recording is on. Text that starts with a scheme is decoded as text; the rest becomes a file URL
 * built from raw bytes. One mutex guards the recording flag and the stored requests.
 */
#include "ShellOpen.h"

#include <unistd.h>

#include <QDesktopServices>
#include <cctype>
#include <cerrno>
#include <mutex>

#include "DisplayText.h"
#include "UiThread.h"

namespace {

struct SeamState {
  std::mutex mutex;
  bool recording = false;
  std::vector<kit::ShellOpenRequest> requests;
};

SeamState& Seam() {
  static SeamState state;
  return state;
}

// A letter, then letters, digits, '+', '-' or '.' up to a colon: "mailto:x" passes at its colon,
// "notes/a:b" fails at the slash and is taken as a path.
bool IsWebAddress(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

std::string WorkingDirectory() {
  std::string buffer(4096, '\0');
  // ERANGE means the buffer is too small, so it doubles, 4096 to 8192 and on.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

}  // namespace

void ShellOpen(QWidget* owner, const std::string& pathOrUrl) {
  kit::ShellOpenUrl(owner, kit::ShellUrlFor(pathOrUrl));
}

namespace kit {

QUrl ShellUrlFor(const std::string& pathOrUrl) {
  if (IsWebAddress(pathOrUrl)) {
    return QUrl(DisplayText(pathOrUrl));
  }
  std::string path = pathOrUrl;
  if (path.empty() || path[0] != '/') path = WorkingDirectory() + "/" + path;
  // Percent-encoding carries the bytes as they are; decoding them as text
  // would lose names that are not UTF-8.
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"),
                           QUrl::StrictMode);
}

void ShellOpenUrl(QWidget* owner, const QUrl& url) {
  RunOnUiThread([&] {
    {
      // The inner block frees the mutex before openUrl runs.
      std::lock_guard lock(Seam().mutex);
      if (Seam().recording) {
        Seam().requests.push_back(ShellOpenRequest{url, owner, IsUiThread()});
        return;
      }
    }
    QDesktopServices::openUrl(url);
  });
}

void ShellOpenSeam::Record(bool recording) {
  std::lock_guard lock(Seam().mutex);
  Seam().recording = recording;
}

std::vector<ShellOpenRequest> ShellOpenSeam::Requests() {
  std::lock_guard lock(Seam().mutex);
  return Seam().requests;
}

void ShellOpenSeam::Clear() {
  std::lock_guard lock(Seam().mutex);
  Seam().requests.clear();
}

}  // namespace kit
