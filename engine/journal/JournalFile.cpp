// Opening a journal (the user's own, never through a link) and reading it
// through the one parser: whole, its opening lines alone, or tallied for a
// summary when its last line does not say. Any thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "journal/JournalLine.h"
#include "journal/JournalParser.h"
#include "journal/RunJournal.h"

namespace zentabi {

namespace {

using journal::Fields;
using journal::JournalParser;
using journal::kShortestRowLine;

// Opens the user's own journal at path for reading: fd and its stat, or the
// problem (error says why).
JournalProblem OpenOwnJournal(FileSystem& fs, const std::string& path, int& fd, struct stat& st,
                              Status& error) {
  error = Status{};
  // O_NONBLOCK: a FIFO put in a journal's place must not hang the reader.
  fd = fs.OpenAt(AT_FDCWD, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd == -ELOOP) return JournalProblem::kForeign;
  if (fd < 0) {
    error = Status::FromResult(fd, FsCall::kOpenAt);
    return JournalProblem::kUnreadable;
  }
  const int looked = fs.Fstat(fd, st);
  if (looked < 0) {
    fs.Close(fd);
    error = Status::FromResult(looked, FsCall::kFstat);
    return JournalProblem::kUnreadable;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    fs.Close(fd);
    return JournalProblem::kForeign;
  }
  return JournalProblem::kNone;
}

// Opens the user's own journal at path and hands its bytes to take, chunk by
// chunk.
template <typename Take>
JournalProblem ReadChunks(const FileServices& services, const std::string& path, Status& error, Take take) {
  FileSystem& fs = services.System();
  int fd = -1;
  struct stat st {};
  if (JournalProblem opened = OpenOwnJournal(fs, path, fd, st, error); opened != JournalProblem::kNone) {
    return opened;
  }
  int result = 0;
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t got = fs.Read(fd, buffer.data(), buffer.size());
    if (got <= 0) {
      result = static_cast<int>(got);
      break;
    }
    take(std::string_view(buffer.data(), static_cast<size_t>(got)), st.st_size);
  }
  fs.Close(fd);
  if (result < 0) {
    error = Status::FromResult(result, FsCall::kRead);
    return JournalProblem::kUnreadable;
  }
  return JournalProblem::kNone;
}

// How much of each end of a journal the menu reads: the header's lines at
// the start, the summary at the end, each far shorter.
constexpr size_t kEndBytes = 65536;

// Reads up to size bytes at offset whole; false when the file is shorter.
bool ReadWhole(FileSystem& fs, int fd, std::string& out, size_t size, off_t offset, Status& error) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = fs.ReadAt(fd, out.data() + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) error = Status::FromResult(got, FsCall::kReadAt);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// The two ends of a journal: its opening lines and, when its last line is a
// summary whose checksum holds, what that summary says is left. False when
// the ends do not say (no summary last: a run or undo that never ended, an
// earlier version's journal), and the journal must be counted through.
bool SummaryAtTheEnd(FileSystem& fs, int fd, const struct stat& st, std::string& opening, JournalSummary& out,
                     Status& error) {
  const size_t size = static_cast<size_t>(st.st_size);
  const size_t head = std::min(size, kEndBytes);
  if (!ReadWhole(fs, fd, opening, head, 0, error)) return false;
  size_t openingEnd = 0;
  for (int line = 0; line < 2; ++line) {
    openingEnd = opening.find('\n', openingEnd);
    if (openingEnd == std::string::npos) return false;
    ++openingEnd;
  }
  opening.resize(openingEnd);
  const size_t tailSize = std::min(size, kEndBytes);
  std::string tail;
  if (!ReadWhole(fs, fd, tail, tailSize, static_cast<off_t>(size - tailSize), error)) return false;
  if (tail.empty() || tail.back() != '\n') return false;
  const size_t start = tail.rfind('\n', tail.size() - 2);
  if (start == std::string::npos && tailSize != size) return false;
  const size_t from = start == std::string::npos ? 0 : start + 1;
  const std::string_view last = std::string_view(tail).substr(from, tail.size() - 1 - from);
  std::vector<std::string> fields;
  if (journal::SplitLine(last, fields) != journal::LineFault::kNone || fields.empty() ||
      fields[0] != "summary")
    return false;
  Fields in(fields, 1);
  out.remaining = in.Number<int64_t>();
  out.kept = in.Number<int64_t>();
  if (in.AtEnd()) return false;  // version 2: the run's end is not said
  const std::string end = in.Text();
  out.runEnd = end == "finished"  ? JournalEnd::kFinished
               : end == "aborted" ? JournalEnd::kAborted
                                  : JournalEnd::kNone;
  if (!in.AtEnd()) out.unreadable = in.Number<int64_t>();
  // Counts the file could not hold are not believed: it is counted through.
  const int64_t most = static_cast<int64_t>(size / kShortestRowLine);
  return in.Ok() && in.AtEnd() && out.remaining >= 0 && out.kept >= 0 && out.remaining <= most &&
         out.kept <= out.remaining && out.unreadable >= 0 && out.unreadable <= most &&
         (end == "finished" || end == "aborted" || end == "none");
}

}  // namespace

JournalProblem ReadJournal(const FileServices& services, const std::string& path, JournalContents& out,
                           Status& error, JournalDamage* damage) {
  out = JournalContents{};
  std::optional<JournalParser> parser;
  const JournalProblem read = ReadChunks(services, path, error, [&](std::string_view chunk, off_t size) {
    if (!parser) parser.emplace(out, static_cast<uint64_t>(size));
    parser->ReadChunk(chunk);
  });
  if (!parser) parser.emplace(out, 0);
  const JournalProblem problem = read != JournalProblem::kNone ? read : parser->Finish();
  if (problem != JournalProblem::kNone) out = JournalContents{};
  if (damage != nullptr) *damage = parser->Damage();
  return problem;
}

JournalProblem CheckJournal(const FileServices& services, const std::string& path, Status& error,
                            JournalHeader* header, JournalDamage* damage) {
  FileSystem& fs = services.System();
  int fd = -1;
  struct stat st {};
  if (JournalProblem opened = OpenOwnJournal(fs, path, fd, st, error); opened != JournalProblem::kNone) {
    return opened;
  }
  // Only the opening lines can refuse a journal: they are read, up to the
  // header's LF, and no further.
  JournalContents counted;
  JournalParser parser(counted, static_cast<uint64_t>(st.st_size));
  std::vector<char> buffer(4096);
  JournalProblem problem = JournalProblem::kNone;
  while (!parser.OpeningLinesRead()) {
    const ssize_t got = fs.Read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      error = Status::FromResult(got, FsCall::kRead);
      problem = JournalProblem::kUnreadable;
    }
    if (got <= 0) break;
    parser.ReadChunk(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  fs.Close(fd);
  if (problem == JournalProblem::kNone) problem = parser.Finish();
  if (header != nullptr && problem == JournalProblem::kNone) *header = counted.header;
  if (damage != nullptr) *damage = parser.Damage();
  return problem;
}

bool JournalEndsWithSummary(const FileServices& services, const std::string& path) {
  FileSystem& fs = services.System();
  int fd = -1;
  Status error;
  struct stat st {};
  if (OpenOwnJournal(fs, path, fd, st, error) != JournalProblem::kNone) return false;
  std::string opening;
  JournalSummary summary;
  const bool summarized = SummaryAtTheEnd(fs, fd, st, opening, summary, error);
  fs.Close(fd);
  return summarized;
}

JournalProblem SummarizeJournal(const FileServices& services, const std::string& path, JournalSummary& out,
                                Status& error) {
  out = JournalSummary{};
  {
    FileSystem& fs = services.System();
    int fd = -1;
    struct stat st {};
    if (JournalProblem opened = OpenOwnJournal(fs, path, fd, st, error); opened != JournalProblem::kNone) {
      return opened;
    }
    std::string opening;
    const bool summarized = SummaryAtTheEnd(fs, fd, st, opening, out, error);
    fs.Close(fd);
    if (summarized) {
      JournalContents header;
      const JournalProblem problem = journal::ParseJournal(opening, header);
      if (problem != JournalProblem::kNone) return problem;
      out.header = header.header;
      return JournalProblem::kNone;
    }
    error = Status{};
  }
  // Counted through: the same parser as a full read, keeping of each row only
  // whether it is left and has a kept file.
  out = JournalSummary{};
  JournalContents tallied;
  std::optional<JournalParser> parser;
  const JournalProblem read = ReadChunks(services, path, error, [&](std::string_view chunk, off_t size) {
    if (!parser) parser.emplace(tallied, static_cast<uint64_t>(size), journal::RowsKept::kTally);
    parser->ReadChunk(chunk);
  });
  if (read != JournalProblem::kNone) return read;
  if (!parser) parser.emplace(tallied, 0, journal::RowsKept::kTally);
  if (const JournalProblem problem = parser->Finish(); problem != JournalProblem::kNone) return problem;
  out.header = tallied.header;
  out.remaining = tallied.RemainingCount();
  out.kept = tallied.RemainingKept();
  out.runEnd = tallied.runEnd;
  // The rows that could not be read are said by an undo's summary alone.
  return JournalProblem::kNone;
}

}  // namespace zentabi
