#include "run/RunRecorder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "journal/JournalStore.h"
#include "run/Texts.h"

namespace zentabi {

RunRecorder::RunRecorder(const FileServices& services, ProgressView& view, const CodePage& codePage)
    : m_services(services), m_view(view), m_codePage(codePage), m_plan(services), m_records(services) {}

void RunRecorder::Start(const std::optional<std::string>& runsFolder, const FolderHandle& folder,
                        MoveMethod method, IndexStyle style, int32_t rowCount, const struct timespec& started,
                        bool ahead, bool choices) {
  if (!runsFolder) return;
  m_path = *runsFolder;
  if (m_path.empty()) {
    Check(Status{ENOENT});
    return;
  }
  // Undo goes back to the folder itself, whatever text or link led to it.
  if (Status resolved = m_services.PathOf(folder, m_header.folder); !resolved.Ok()) {
    m_header.folder.clear();
    Check(resolved);
    return;
  }
  m_header.codePage = std::string(m_codePage.Name());
  m_header.method = method;
  m_header.indexStyle = style;
  m_header.started = started;
  m_header.rowCount = rowCount;
  m_header.choices = choices;
  // Undo takes back only into this very folder, not whatever holds its path then.
  if (struct stat st{}; m_services.LookAtFolder(folder, st).Ok()) {
    m_header.folderDevice = st.st_dev;
    m_header.folderInode = st.st_ino;
  }

  const JournalStore store(m_services, *runsFolder);
  Status status = store.Open(m_runs);
  // Older journals that could not go stay for the next run to prune: this
  // one's own is what the run needs.
  if (status.Ok()) store.Prune(m_runs);
  std::string path;
  int fd = -1;
  if (status.Ok()) status = store.Create(m_runs, path, fd);
  if (status.Ok()) {
    m_path = path;
    m_created = true;
    status = ahead ? m_plan.BeginAhead(fd, m_header) : m_records.Begin(fd, m_runs.Fd(), m_header);
  }
  if (!ahead) m_runs.Reset();
  Check(status);
}

void RunRecorder::Plan(std::string_view name, std::string_view indexFolder, const FileIdentity& identity) {
  if (IsOn()) Check(m_plan.Plan(name, indexFolder, identity));
}

void RunRecorder::Placed(int64_t sequence, const std::string& name) {
  if (!IsOn() || sequence < 0) return;
  Check(m_plan.IsOpen() ? m_plan.Placed(sequence, name) : m_records.Placed(sequence, name));
}

void RunRecorder::PlannedKept(int32_t row, const KeptFile& kept) {
  if (IsOn()) Check(m_plan.PlannedKept(row, kept));
}

void RunRecorder::Seal() {
  if (IsOn() && m_runs.IsOpen()) Check(m_plan.Seal(m_runs.Fd()));
  m_runs.Reset();
}

void RunRecorder::Failed(int32_t row, int error) {
  if (IsOn()) Check(m_plan.Failed(row, error));
}

int64_t RunRecorder::Record(JournalRecord& record) {
  if (!IsOn()) return -1;
  const Status status = m_records.Record(record);
  Check(status);
  // A record whose line may be missing is still cancelled if its move fails:
  // a cancel of an unknown record is nothing to the reader.
  return record.sequence;
}

void RunRecorder::Made(const MadeFolder& made) {
  if (IsOn()) Check(m_plan.IsOpen() ? m_plan.Made(made) : m_records.Made(made));
}

void RunRecorder::Temporary(const TemporaryCopy& temporary) {
  if (IsOn()) Check(m_records.Temporary(temporary));
}

void RunRecorder::Kept(int64_t sequence, const KeptFile& kept) {
  if (!IsOn() || sequence < 0) return;
  Check(m_records.Kept(sequence, kept));
}

void RunRecorder::Cancel(int64_t sequence) {
  if (!IsOn() || sequence < 0) return;
  Check(m_records.Cancel(sequence));
}

Status RunRecorder::MakeLasting() {
  if (!IsOn()) return Status{};
  const Status status = m_plan.IsOpen() ? m_plan.MakeLasting() : m_records.MakeLasting();
  Check(status);
  return status;
}

void RunRecorder::Finish(JournalEnd end, int32_t rowsReached) {
  if (!IsOn()) return;
  if (rowsReached >= 0) Check(m_plan.Reached(rowsReached));
  Check(m_plan.IsOpen() ? m_plan.Finish(end) : m_records.Finish(end));
}

void RunRecorder::Withdraw() {
  m_plan.Finish(JournalEnd::kNone);
  m_records.Finish(JournalEnd::kNone);
  m_runs.Reset();
  // Nothing moved: a journal left behind would stand for a killed run.
  if (m_created) m_services.System().UnlinkAt(AT_FDCWD, m_path, 0);
  m_created = false;
}

// The user hears once; whether the run goes on is the run's to say.
void RunRecorder::Check(Status status) {
  if (status.Ok() || m_failed) return;
  m_failed = true;
  m_error = status;
  if (m_failureText != nullptr)
    m_view.ShowFileFailure(m_failureText, m_codePage.ToUtf8(m_path), status.Errno());
}

}  // namespace zentabi
