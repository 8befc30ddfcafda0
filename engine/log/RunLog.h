// The run log, "Zentabi.log" in the start-up directory; where that cannot
// take it (a launcher's "/", a folder the user cannot write, or none known),
// "Zentabi.log" in the state folder instead, private to the user: a header
// line naming the folder, then one line per logged outcome, each CR LF. A run writes it through one
// descriptor opened with its header, so that its lines stay in that file whatever takes the name meanwhile;
// only the header truncates it. Fixed texts are in the log's code page; control bytes of names are escaped so
// that every line stays one line. Used by the worker thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/FileServices.h"
#include "naming/CodePage.h"

namespace zentabi {

enum LogOutcome : int16_t {
  LOG_MOVED = 0,
  LOG_DELETE_FAILED = 1,
  LOG_COPY_FAILED = 2,
  LOG_MOVE_FAILED = 3,
  // Undo's rows.
  LOG_PUT_BACK = 4,
  LOG_NOT_PUT_BACK = 5,
  LOG_KEPT_NOT_PUT_BACK = 6,  // the file came back, the file its copy replaced did not
};

// What a line says after its outcome, in a field of its own: where the file
// a copy replaced went from the chosen folder when no trash took it (bytes
// in the code page), or why the row failed (an errno, in the C library's
// words).
struct LogNote {
  std::string keptAside;
  int error = 0;
  std::string placedAs = {};  // the name a file took beside another of its own
};

// startDir + "/Zentabi.log"; at the root the separator is doubled, as recorded.
// An empty startDir (the working directory could not be read) gives an empty
// path: the log has no place, and every write to it fails.
std::string LogPathFor(const std::string& startDir);
// Where the log goes when the start-up directory cannot take it: in the
// state folder (files/StateFolder.h); empty when there is none.
std::string FallbackLogPathFromEnvironment();

// Whether the entry name in the folder open at folderFd (AT_FDCWD with
// folderText) is the entry the log path names: same device and inode, links
// not followed. Only an entry named like the log is looked at, so the check
// costs no call for any other name.
bool IsLogEntry(const FileServices& services, const std::string& logPath, int folderFd,
                const std::string& folderText, const std::string& name);

// Control bytes (0x00-0x1F, 0x7F) as \n, \t or \xNN; every other byte as is.
std::string EscapeControlBytes(std::string_view bytes);

class RunLog {
 public:
  // fallback: FallbackLogPathFromEnvironment's, or empty for none.
  RunLog(const FileServices& services, std::string path, const CodePage& codePage, std::string fallback = {});
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Where the log's lines go: the fallback once the start-up directory
  // refused them; empty when the log has no place.
  const std::string& Path() const { return m_path; }

  // Truncates the log and writes the folder text as its header line.
  Status Start(const std::string& folderText);

  // Appends the folder text as a header line, keeping what the log holds:
  // undo's lines follow those of the run they take back.
  Status Continue(const std::string& folderText);

  // Appends one outcome line, its note after it. Any code outside 0-6 adds
  // no outcome text. Without a header that opened the log, the log is
  // opened here.
  Status WriteLogLine(const std::string& fileName, std::string indexFolder, int16_t code,
                      const LogNote& note = {});

  // The bytes WriteLogLine appends.
  std::string FormatLine(const std::string& fileName, const std::string& indexFolder, int16_t code,
                         const LogNote& note = {}) const;

 private:
  Status Open(LogWrite mode);
  Status OpenFallback(LogWrite mode);
  Status Write(std::string_view bytes);

  const FileServices& m_services;
  const std::string m_startPath;
  const std::string m_fallback;
  std::string m_path;
  int m_fd = -1;
  const CodePage& m_codePage;
  std::string m_name, m_folder, m_outcomes[7];  // fixed texts in the code page
  std::string m_keptBefore, m_keptAfter;
  std::string m_placedBefore, m_placedAfter;
};

}  // namespace zentabi
