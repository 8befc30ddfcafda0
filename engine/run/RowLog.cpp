/*
 * Wraps each log call so that an error status and a thrown exception both end in Check, which
 * shows the first failure and drops the rest; later rows are still handed to the log.
 */
#include "run/RowLog.h"

#include <utility>

#include "run/RunWithoutThrow.h"
#include "run/Texts.h"

namespace zentabi {

RowLog::RowLog(const FileServices& services, std::string path, const CodePage& codePage, ProgressView& view,
               std::string fallback)
    : m_log(services, std::move(path), codePage, std::move(fallback)), m_codePage(codePage), m_view(view) {}

void RowLog::Start(const std::string& folderText) {
  RunWithoutThrow([&] { Check(m_log.Start(folderText)); }, [&](int error) { Check(Status{error}); });
}

void RowLog::Continue(const std::string& folderText) {
  RunWithoutThrow([&] { Check(m_log.Continue(folderText)); }, [&](int error) { Check(Status{error}); });
}

void RowLog::Write(const std::string& name, const std::string& indexFolder, LogOutcome code,
                   const LogNote& note) {
  RunWithoutThrow([&] { Check(m_log.WriteLogLine(name, indexFolder, code, note)); },
                  [&](int error) { Check(Status{error}); });
}

void RowLog::Check(Status status) {
  if (status.Ok() || m_failed) return;
  // Set before the view is called: should showing the message throw, the handler's own call of
  // Check returns at once instead of opening a second message.
  m_failed = true;
  m_view.ShowFileFailure(texts::kLogWriteFailed, m_codePage.ToUtf8(m_log.Path()), status.Errno());
}

}  // namespace zentabi
