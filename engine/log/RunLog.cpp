/*
 * Formats the run log's lines and writes them through a single descriptor held in m_fd. Start and
 * Continue both go through Open, which tries the start-up path and then the fallback, and leaves
 * in m_path the one that took the log. Write opens the log itself when no header did. Names pass
 * through EscapeControlBytes on their way into a line, while the fixed texts were converted to the
 * code page once, at construction.
 */
#include "log/RunLog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "files/ErrorWords.h"
#include "files/StateFolder.h"
#include "files/WriteAll.h"
#include "log/LogTexts.h"

namespace zentabi {

namespace {

constexpr char kCrLf[] = "\r\n";

}  // namespace

// Never "/Zentabi.log" for an unknown directory: that is no place the user chose.
std::string LogPathFor(const std::string& startDir) {
  // A startDir of "/" gives "//Zentabi.log", which names the same file as a single slash would.
  return startDir.empty() ? std::string() : startDir + "/Zentabi.log";
}

std::string FallbackLogPathFromEnvironment() {
  const std::string state = StateFolderFromEnvironment();
  return state.empty() ? state : state + "/Zentabi.log";
}

// The cheap name comparison comes first, then two lstat-like lookups; a failure of either counts
// as "not the log". folderText and name are joined with no separator, so folderText must be empty
// or end in "/".
bool IsLogEntry(const FileServices& services, const std::string& logPath, int folderFd,
                const std::string& folderText, const std::string& name) {
  const size_t slash = logPath.rfind('/');
  const size_t logName = slash == std::string::npos ? 0 : slash + 1;
  if (logPath.empty() || logPath.compare(logName, std::string::npos, name) != 0) return false;
  FileSystem& fs = services.System();
  struct stat log {};
  struct stat entry {};
  if (fs.FstatAt(AT_FDCWD, logPath, log, AT_SYMLINK_NOFOLLOW) < 0) return false;
  if (fs.FstatAt(folderFd, folderText + name, entry, AT_SYMLINK_NOFOLLOW) < 0) return false;
  // An inode number is unique only within one file system, so the device has to match too.
  return log.st_dev == entry.st_dev && log.st_ino == entry.st_ino;
}

// Working byte by byte cannot split a character: the later bytes of a double-byte character start
// at 0x40 in code page 932 and at 0x80 in UTF-8. For example, byte 0x1B becomes the four
// characters \x1B, from its high half 1 and low half B.
std::string EscapeControlBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Where char is signed, bytes from 0x80 up would compare as negative and be escaped as control
    // bytes.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

// The order of m_outcomes must follow the LogOutcome values, since FormatLine uses the code as its
// index. services and codePage are kept by reference and must outlive the log.
RunLog::RunLog(const FileServices& services, std::string path, const CodePage& codePage, std::string fallback)
    : m_services(services),
      m_startPath(std::move(path)),
      m_fallback(std::move(fallback)),
      m_path(m_startPath),
      m_codePage(codePage),
      m_name(codePage.FromUtf8(texts::kLogName)),
      m_folder(codePage.FromUtf8(texts::kLogFolder)),
      m_outcomes{codePage.FromUtf8(texts::kLogMoved),         codePage.FromUtf8(texts::kLogDeleteFailed),
                 codePage.FromUtf8(texts::kLogCopyFailed),    codePage.FromUtf8(texts::kLogMoveFailed),
                 codePage.FromUtf8(texts::kLogPutBack),       codePage.FromUtf8(texts::kLogNotPutBack),
                 codePage.FromUtf8(texts::kLogKeptNotPutBack)},
      m_keptBefore(codePage.FromUtf8(texts::kLogKeptAsideBefore)),
      m_keptAfter(codePage.FromUtf8(texts::kLogKeptAsideAfter)),
      m_placedBefore(codePage.FromUtf8(texts::kLogPlacedAsBefore)),
      m_placedAfter(codePage.FromUtf8(texts::kLogPlacedAsAfter)) {}

RunLog::~RunLog() {
  if (m_fd >= 0) m_services.System().Close(m_fd);
}

Status RunLog::Open(LogWrite mode) {
  // Resetting m_fd while closing keeps a failed reopening from leaving a closed descriptor number
  // behind.
  if (m_fd >= 0) m_services.System().Close(std::exchange(m_fd, -1));
  m_path = m_startPath;
  const Status opened = m_path.empty() ? Status{ENOENT} : m_services.OpenLog(m_path, mode, m_fd);
  // The start-up directory is asked first every time: the log is found
  // where the user looks for it whenever it can be.
  if (opened.Ok() || m_fallback.empty()) return opened;
  // When both places fail, the caller gets the start-up directory's error, not the fallback's.
  if (!OpenFallback(mode).Ok()) return opened;
  m_path = m_fallback;
  return Status{};
}

// The state folder and its missing parents are made private, as the
// journals' are; the log there is held to the start-up directory's rule.
Status RunLog::OpenFallback(LogWrite mode) {
  FileSystem& fs = m_services.System();
  const size_t last = m_fallback.rfind('/');
  // A fallback with no slash, or directly under the root, leaves no folder name to make: for
  // "/Zentabi.log" the substring before the slash would be empty.
  if (last == std::string::npos || last == 0) return Status{ENOENT};
  if (const Status made = MakeMissingFolders(fs, m_fallback.substr(0, last), 0700); !made.Ok()) return made;
  return m_services.OpenLog(m_fallback, mode, m_fd, 0600);
}

Status RunLog::Write(std::string_view bytes) {
  if (m_fd < 0) {
    // Appending keeps earlier lines when a line is written without a header first.
    if (Status opened = Open(LogWrite::kAppend); !opened.Ok()) return opened;
  }
  return WriteAll(m_services.System(), m_fd, bytes.data(), bytes.size());
}

Status RunLog::Start(const std::string& folderText) {
  if (Status opened = Open(LogWrite::kTruncate); !opened.Ok()) return opened;
  return Write(EscapeControlBytes(folderText) + kCrLf);
}

Status RunLog::Continue(const std::string& folderText) {
  if (Status opened = Open(LogWrite::kAppend); !opened.Ok()) return opened;
  return Write(EscapeControlBytes(folderText) + kCrLf);
}

std::string RunLog::FormatLine(const std::string& fileName, const std::string& indexFolder, int16_t code,
                               const LogNote& note) const {
  std::string line;
  line.reserve(m_name.size() + fileName.size() + m_folder.size() + indexFolder.size() + 64);
  line += m_name;
  line += EscapeControlBytes(fileName);
  line += '\t';
  line += m_folder;
  line += EscapeControlBytes(indexFolder);
  // The range check also guards the array index, as m_outcomes holds exactly the texts for 0 to 6.
  if (code >= LOG_MOVED && code <= LOG_KEPT_NOT_PUT_BACK) {
    line += '\t';
    line += m_outcomes[code];
  }
  // At most one note is written: keptAside wins over placedAs, and placedAs over error.
  if (!note.keptAside.empty()) {
    line += '\t';
    line += m_keptBefore;
    line += EscapeControlBytes(note.keptAside);
    line += m_keptAfter;
  } else if (!note.placedAs.empty()) {
    line += '\t';
    line += m_placedBefore;
    line += EscapeControlBytes(note.placedAs);
    line += m_placedAfter;
  } else if (note.error != 0) {
    line += '\t';
    line += m_codePage.FromUtf8(ErrorWords(note.error));
  }
  line += kCrLf;
  return line;
}

Status RunLog::WriteLogLine(const std::string& fileName, std::string indexFolder, int16_t code,
                            const LogNote& note) {
  if (m_path.empty() && m_fallback.empty()) return Status{ENOENT};
  return Write(FormatLine(fileName, indexFolder, code, note));
}

}  // namespace zentabi
