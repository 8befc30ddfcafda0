#include "PlanFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CommandTexts.h"
#include "ExitStatus.h"
#include "files/ErrorWords.h"
#include "journal/JournalStore.h"
#include "plan/ChosenIndexFolder.h"
#include "plan/FailureWords.h"
#include "plan/OwnFolders.h"

namespace zentabi::cli {

namespace {

struct PlanFileText {
  std::string bytes;
  // When the file was last written: a file changed after it was not in the
  // plan the user kept. None for standard input or a pipe.
  bool dated = false;
  struct timespec written {};
};

Status ReadAll(FileSystem& fs, int fd, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = fs.Read(fd, buffer, sizeof buffer);
    if (got == -EINTR) continue;
    if (got < 0) return Status::FromResult(got);
    if (got == 0) return Status{};
    out.append(buffer, static_cast<size_t>(got));
  }
}

Status ReadPlanFile(const FileServices& services, const std::string& path, PlanFileText& text) {
  FileSystem& fs = services.System();
  if (path == "-") return ReadAll(fs, STDIN_FILENO, text.bytes);
  const int fd = fs.OpenAt(AT_FDCWD, path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return Status::FromResult(fd);
  struct stat st {};
  Status status = Status::FromResult(fs.Fstat(fd, st));
  if (status.Ok() && S_ISDIR(st.st_mode)) status = Status{EISDIR};
  if (status.Ok()) status = ReadAll(fs, fd, text.bytes);
  fs.Close(fd);
  text.dated = status.Ok() && S_ISREG(st.st_mode);
  text.written = st.st_mtim;
  return status;
}

bool After(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// One row of the file, its fields pointing into the file's bytes.
struct PlanFileRow {
  std::string_view name;
  std::string_view indexFolder;
  std::string_view mark;  // "excluded": listed, but left out
};

// Splits the file into rows of fieldsPerRow NUL-ended fields; false when it
// is not so made.
bool SplitRows(std::string_view bytes, size_t fieldsPerRow, std::vector<PlanFileRow>& rows) {
  if (bytes.empty()) return true;
  if (bytes.back() != '\0') return false;
  std::vector<std::string_view> fields;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\0', at);
    fields.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() % fieldsPerRow != 0) return false;
  for (size_t at = 0; at < fields.size(); at += fieldsPerRow)
    rows.push_back({fields[at], fields[at + 1], fields[at + 2]});
  return true;
}

}  // namespace

int TakePlanFile(const CommandRequest& request, Console& console, const FileServices& services,
                 ScannedPlan& plan) {
  PlanFileText text;
  if (const Status read = ReadPlanFile(services, request.planFile, text); !read.Ok()) {
    console.PrintLines(std::string(texts::kPlanUnreadable) + console.Page().ToUtf8(request.planFile) + "\n" +
                       ErrorWords(read.Errno()));
    return kExitRefused;
  }
  std::vector<PlanFileRow> fileRows;
  if (!SplitRows(text.bytes, IsReadingStyle(request.indexStyle) ? 4 : 3, fileRows)) {
    console.PrintLines(texts::kPlanMalformed);
    return kExitRefused;
  }

  PlanRows& scanned = plan.rows;
  std::unordered_map<std::string_view, int32_t> scannedRows;
  scannedRows.reserve(static_cast<size_t>(scanned.Count()));
  for (int32_t row = 0; row < scanned.Count(); ++row) scannedRows.emplace(scanned.Name(row), row);

  // Which scanned row each file row takes, and its index folder.
  const OwnFolders own(services, OwnPlacesFromEnvironment(), ::geteuid());
  std::vector<const PlanFileRow*> taken(static_cast<size_t>(scanned.Count()), nullptr);
  bool refused = false;
  for (const PlanFileRow& fileRow : fileRows) {
    const char* fault = nullptr;
    std::string folderFault;
    const auto found = scannedRows.find(fileRow.name);
    if (!IsEntryName(fileRow.name)) {
      fault = texts::kPlanNotAName;
    } else if (found == scannedRows.end()) {
      fault = texts::kPlanNotInFolder;
    } else if (taken[static_cast<size_t>(found->second)] != nullptr) {
      fault = texts::kPlanTwice;
    } else if (fileRow.indexFolder != scanned.IndexFolder(found->second)) {
      // Changed by the user: checked as a folder typed in the window is.
      folderFault = IndexFolderNameFaultWords(
          CheckChosenIndexFolder(request.folder, std::string(fileRow.indexFolder), own));
    }
    if (fault != nullptr || !folderFault.empty()) {
      console.PrintNameLine(fileRow.name, fault != nullptr ? std::string(fault) : folderFault);
      refused = true;
      continue;
    }
    taken[static_cast<size_t>(found->second)] = &fileRow;
  }
  if (refused) {
    console.PrintLines(texts::kPlanRefused);
    return kExitRefused;
  }

  // A file whose contents, or whose name's file, changed after the plan was
  // written is not the one the user kept.
  FolderHandle folder;
  const bool looks = text.dated && services.OpenFolder(request.folder, folder).Ok();
  const auto changedSince = [&](std::string_view name) {
    struct stat st {};
    if (!looks || !services.LookAt(folder, std::string(name), st).Ok()) return false;
    return After(st.st_mtim, text.written) || After(st.st_ctim, text.written);
  };

  PlanRows rows;
  rows.ChooseClash(scanned.Clash());
  rows.ExpectRows(static_cast<int32_t>(fileRows.size()));
  const auto& flagged = scanned.Flagged();
  auto nextFlagged = flagged.begin();
  std::vector<int32_t> changed;
  const auto append = [&](int32_t row) {
    const PlanFileRow& fileRow = *taken[static_cast<size_t>(row)];
    const int32_t at = rows.AppendRow(std::string(fileRow.name));
    rows.SetIndexFolder(at, std::string(fileRow.indexFolder));
    if (const std::string_view reading = scanned.Reading(row); !reading.empty())
      rows.SetReading(at, std::string(reading));
    if (FileIdentity identity; scanned.ReadIdentity(row, identity)) rows.SetIdentity(at, identity);
    return at;
  };
  for (int32_t row = 0; row < scanned.Count(); ++row) {
    while (nextFlagged != flagged.end() && nextFlagged->first < row) ++nextFlagged;
    const PlanFileRow* fileRow = taken[static_cast<size_t>(row)];
    if (fileRow == nullptr) {
      ++plan.leftOutByPlan;
      continue;
    }
    if (changedSince(fileRow->name)) {
      changed.push_back(row);
      continue;
    }
    const int32_t at = append(row);
    // Kept as --list wrote it for a row left out: it still does not go.
    if (fileRow->mark == kExcludedWord) rows.LeaveOut(at);
    // The scan's marks hold for the folder it looked in; another folder is looked at by the run.
    if (nextFlagged != flagged.end() && nextFlagged->first == row &&
        fileRow->indexFolder == scanned.IndexFolder(row))
      rows.SetPlanFlags(at, nextFlagged->second);
  }
  plan.count = rows.Count();
  for (int32_t row : changed) {
    const int32_t at = append(row);
    rows.SetFailure(at, {}, RowFailure{ESTALE, FailedStep::kChanged});
  }
  plan.changed = static_cast<int32_t>(changed.size());
  plan.rows = std::move(rows);
  return kExitDone;
}

}  // namespace zentabi::cli
