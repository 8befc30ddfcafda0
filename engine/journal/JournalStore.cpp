#include "journal/JournalStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "files/StateFolder.h"
#include "keep/ReplacedFileKeeper.h"

namespace zentabi {

namespace {

constexpr std::string_view kExtension = ".journal";
// "run-" and the run's number in twenty digits, which only grows: names sort
// as the runs were made, whatever the clock said, and after every name of
// the versions that named journals by their start time.
constexpr std::string_view kRunPrefix = "run-";
constexpr size_t kRunDigits = 20;
// How many numbers a new journal tries past the highest one seen: others
// beside it may be taking numbers too.
constexpr int kCreateAttempts = 1000;

bool Digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Earlier versions' names: "20261215T141820.123456789Z.journal", or with
// "_2" ... "_9" before ".journal".
bool IsDatedJournalName(std::string_view name) {
  constexpr size_t kStamp = 26;  // up to and with the "Z"
  if (name.size() < kStamp + kExtension.size() || !name.ends_with(kExtension)) return false;
  const std::string_view stamp = name.substr(0, kStamp);
  if (!Digits(stamp.substr(0, 8)) || stamp[8] != 'T' || !Digits(stamp.substr(9, 6)) || stamp[15] != '.' ||
      !Digits(stamp.substr(16, 9)) || stamp[25] != 'Z') {
    return false;
  }
  const std::string_view suffix = name.substr(kStamp, name.size() - kStamp - kExtension.size());
  return suffix.empty() || (suffix.size() == 2 && suffix[0] == '_' && suffix[1] >= '2' && suffix[1] <= '9');
}

// The run number of a name "run-00000000000000000042.journal".
std::optional<uint64_t> RunNumberOf(std::string_view name) {
  if (name.size() != kRunPrefix.size() + kRunDigits + kExtension.size() || !name.starts_with(kRunPrefix) ||
      !name.ends_with(kExtension)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(kRunPrefix.size(), kRunDigits);
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size() || !Digits(digits)) return std::nullopt;
  return number;
}

bool IsJournalName(std::string_view name) {
  return RunNumberOf(name).has_value() || IsDatedJournalName(name);
}

std::string JournalName(uint64_t number) {
  const std::string digits = std::to_string(number);
  return std::string(kRunPrefix) + std::string(kRunDigits - digits.size(), '0') + digits +
         std::string(kExtension);
}

// Whether what st describes is the user's own and open to nobody else.
bool OwnAndPrivate(const struct stat& st) {
  return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The runs folder, opened as it is (no link), if it is the user's own: fd,
// the caller's to close.
Status OpenOwnFolder(FileSystem& fs, const std::string& folder, int& fd) {
  fd = -1;
  const int opened = fs.OpenAt(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (opened == -ELOOP) return Status{EPERM};
  if (opened == -ENOTDIR) {
    // A link to a folder fails so too; it is refused as a link.
    struct stat st;
    if (fs.FstatAt(AT_FDCWD, folder, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return Status{EPERM};
  }
  if (opened < 0) return Status::FromResult(opened, FsCall::kOpenAt);
  fd = opened;
  struct stat st;
  Status looked = Status::FromResult(fs.Fstat(fd, st), FsCall::kFstat);
  if (looked.Ok() && !OwnAndPrivate(st)) looked = Status{EPERM};
  if (!looked.Ok()) fs.Close(std::exchange(fd, -1));
  return looked;
}

// Journal names in an open folder, oldest first.
Status JournalNames(FileSystem& fs, int folderFd, std::vector<std::string>& names) {
  DirListing entries;
  const int listed = fs.ReadDir(folderFd, entries);
  names.clear();
  if (listed < 0) return Status::FromResult(listed, FsCall::kReadDir);
  for (RawDirEntry& entry : entries) {
    if (IsJournalName(entry.name)) names.push_back(std::move(entry.name));
  }
  std::sort(names.begin(), names.end());
  return Status{};
}

}  // namespace

std::string JournalFolderFor(const char* xdgStateHome, const char* home) {
  const std::string state = StateFolderFor(xdgStateHome, home);
  return state.empty() ? state : state + "/runs";
}

std::string JournalFolderFromEnvironment() {
  const std::string state = StateFolderFromEnvironment();
  return state.empty() ? state : state + "/runs";
}

std::vector<std::string> OwnPlacesFromEnvironment() {
  return {JournalFolderFromEnvironment(), KeepPlacesFromEnvironment({}).homeTrash};
}

JournalStore::JournalStore(const FileServices& services, std::string folder)
    : m_services(services), m_folder(std::move(folder)) {}

Status JournalStore::Open(FolderHandle& out) const {
  FileSystem& fs = m_services.System();
  if (m_folder.empty() || m_folder[0] != '/') return Status{ENOENT};
  int fd = -1;
  Status opened = OpenOwnFolder(fs, m_folder, fd);
  if (opened.Errno() == ENOENT) {
    // Only the folders missing are made, private from the start.
    if (const Status made = MakeMissingFolders(fs, m_folder, 0700); !made.Ok()) return made;
    opened = OpenOwnFolder(fs, m_folder, fd);
  }
  if (!opened.Ok()) return opened;
  out = FolderHandle(fs, fd);
  return Status{};
}

Status JournalStore::Create(const FolderHandle& runs, std::string& path, int& fd) const {
  FileSystem& fs = m_services.System();
  fd = -1;
  std::vector<std::string> names;
  if (Status listed = JournalNames(fs, runs.Fd(), names); !listed.Ok()) return listed;
  uint64_t number = 1;
  // Sorted, so the last numbered name holds the highest number.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (std::optional<uint64_t> last = RunNumberOf(*name)) {
      number = *last + 1;
      break;
    }
  }
  for (int attempt = 0; attempt < kCreateAttempts && number != 0; ++attempt, ++number) {
    const std::string name = JournalName(number);
    const int opened =
        fs.OpenAt(runs.Fd(), name, O_CREAT | O_EXCL | O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (opened == -EEXIST) continue;
    if (opened < 0) return Status::FromResult(opened, FsCall::kOpenAt);
    // New, so no one else holds it; a file system without locks claims
    // nothing. Unclaimed for a cause, another's prune could take it mid-run.
    if (const Status claimed = ClaimLock(fs, opened, LOCK_EX); !claimed.Ok()) {
      fs.Close(opened);
      fs.UnlinkAt(runs.Fd(), name, 0);
      return claimed.Errno() == EBUSY ? Status{ENOLCK, FsCall::kFlock} : claimed;
    }
    path = m_folder + "/" + name;
    fd = opened;
    return Status{};
  }
  return Status{EEXIST};
}

Status JournalStore::Prune(const FolderHandle& runs, size_t keep) const {
  FileSystem& fs = m_services.System();
  std::vector<std::string> names;
  if (Status listed = JournalNames(fs, runs.Fd(), names); !listed.Ok()) return listed;
  const size_t room = keep == 0 ? 0 : keep - 1;
  int first = 0;
  for (size_t i = 0; i + room < names.size(); ++i) {
    // An undo in another window may be writing an old journal: it stays
    // until that undo is done. The claim is held across the unlink.
    // A lock that failed for a cause cannot tell that no one holds it: it stays.
    const int fd = fs.OpenAt(runs.Fd(), names[i], O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd >= 0 && !ClaimLock(fs, fd, LOCK_EX).Ok()) {
      fs.Close(fd);
      continue;
    }
    const int removed = fs.UnlinkAt(runs.Fd(), names[i], 0);
    if (fd >= 0) fs.Close(fd);
    if (removed < 0 && removed != -ENOENT && first == 0) first = removed;
  }
  return Status::FromResult(first, FsCall::kUnlinkAt);
}

Status JournalStore::List(std::vector<std::string>& paths) const {
  FileSystem& fs = m_services.System();
  paths.clear();
  if (m_folder.empty()) return Status{};
  int fd = -1;
  const Status opened = OpenOwnFolder(fs, m_folder, fd);
  if (opened.Errno() == ENOENT) return Status{};  // no run yet
  if (!opened.Ok()) return opened;
  std::vector<std::string> names;
  const Status listed = JournalNames(fs, fd, names);
  fs.Close(fd);
  for (auto name = names.rbegin(); name != names.rend(); ++name) paths.push_back(m_folder + "/" + *name);
  return listed;
}

Status JournalStore::OpenForAppend(const std::string& path, int& fd) const {
  FileSystem& fs = m_services.System();
  fd = -1;
  const int opened = fs.OpenAt(AT_FDCWD, path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (opened == -ELOOP) return Status{EPERM};
  if (opened < 0) return Status::FromResult(opened, FsCall::kOpenAt);
  struct stat st;
  Status looked = Status::FromResult(fs.Fstat(opened, st), FsCall::kFstat);
  if (looked.Ok() && !(S_ISREG(st.st_mode) && OwnAndPrivate(st))) looked = Status{EPERM};
  if (!looked.Ok()) {
    fs.Close(opened);
    return looked;
  }
  fd = opened;
  return Status{};
}

Status JournalStore::Claim(const std::string& path, int& fd) const {
  Status status = OpenForAppend(path, fd);
  if (!status.Ok()) return status;
  // Not claimed for a cause: as held, for who else holds it cannot be known.
  if (!ClaimLock(m_services.System(), fd, LOCK_EX).Ok()) {
    m_services.System().Close(fd);
    fd = -1;
    return Status{EBUSY};
  }
  return status;
}

bool JournalStore::InUse(const std::string& path) const {
  FileSystem& fs = m_services.System();
  const int fd = fs.OpenAt(AT_FDCWD, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool held = !ClaimLock(fs, fd, LOCK_SH).Ok();
  fs.Close(fd);
  return held;
}

// Newest first, the first journal that look says has records left, or that
// cannot be used, or that is in use.
template <typename Look>
UndoCandidate JournalStore::FindNewest(Look look) const {
  UndoCandidate candidate;
  std::vector<std::string> paths;
  if (Status listed = List(paths); !listed.Ok()) {
    // Journals in a folder that is not the user's own are never read; one
    // that cannot be listed hides nothing older either.
    candidate.path = m_folder;
    candidate.problem = listed.Errno() == EPERM ? JournalProblem::kForeign : JournalProblem::kUnreadable;
    candidate.error = listed;
    return candidate;
  }
  for (const std::string& path : paths) {
    // A run still going is the newest thing to undo, whatever it holds yet;
    // its lines are not read while it writes them.
    if (InUse(path)) {
      candidate = UndoCandidate{};
      candidate.path = path;
      candidate.problem = JournalProblem::kInUse;
      return candidate;
    }
    candidate.problem = look(path, candidate);
    if (candidate.problem == JournalProblem::kNone && candidate.remaining == 0) continue;
    candidate.path = path;
    return candidate;
  }
  return UndoCandidate{};
}

UndoCandidate JournalStore::FindUndoable() const {
  return FindNewest([&](const std::string& path, UndoCandidate& candidate) {
    candidate.contents = JournalContents{};
    const JournalProblem problem =
        ReadJournal(m_services, path, candidate.contents, candidate.error, &candidate.damage);
    candidate.remaining = static_cast<int64_t>(candidate.contents.Remaining().size());
    candidate.kept = candidate.contents.RemainingKept();
    candidate.unreadable = candidate.contents.unreadable;
    return problem;
  });
}

UndoCandidate JournalStore::FindUndoableSummary() const {
  return FindNewest([&](const std::string& path, UndoCandidate& candidate) {
    JournalSummary summary;
    const JournalProblem problem = SummarizeJournal(m_services, path, summary, candidate.error);
    candidate.contents = JournalContents{};
    candidate.contents.header = summary.header;
    candidate.contents.runEnd = summary.runEnd;
    candidate.remaining = summary.remaining;
    candidate.kept = summary.kept;
    candidate.unreadable = summary.unreadable;
    return problem;
  });
}

}  // namespace zentabi
