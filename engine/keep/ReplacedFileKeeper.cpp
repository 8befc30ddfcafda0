#include "keep/ReplacedFileKeeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "files/FileClocks.h"
#include "files/WriteAll.h"
#include "keep/KeptPlace.h"

namespace zentabi {

namespace {

constexpr size_t kNameMax = 255;
constexpr int kMostSlots = 10'000;
constexpr int kMostBackupNames = 100;
const std::string kInfoSuffix = ".trashinfo";

// File systems that have no hard links, or refuse this one.
bool CannotLink(int error) {
  return error == -EPERM || error == -EMLINK || error == -EOPNOTSUPP || error == -EXDEV || error == -ENOSYS;
}

// Gives the file at name a second name slot in the folder open at toFd: a
// link, so the name keeps it, or where the file system cannot link, the file
// itself (moved). EEXIST when slot is taken.
Status PlaceSecondName(FileSystem& fs, int indexFd, const std::string& name, int toFd,
                       const std::string& slot, const struct stat& old, bool& moved) {
  moved = false;
  const int linked = fs.LinkAt(indexFd, name, toFd, slot, 0);
  if (linked == 0 || HoldsFile(fs, toFd, slot, old.st_dev, old.st_ino).is) return Status{};
  if (!CannotLink(linked)) return Status::FromResult(linked, FsCall::kLinkAt);
  const Status renamed = RenameNoReplace(fs, indexFd, name, toFd, slot, old.st_dev, old.st_ino);
  moved = renamed.Ok();
  return renamed;
}

// Undoes PlaceSecondName: true when the second name is gone again (the moved
// file back at name).
bool TakeBack(FileSystem& fs, int indexFd, const std::string& name, int toFd, const std::string& slot,
              const struct stat& old, bool moved) {
  if (moved) return RenameNoReplace(fs, toFd, slot, indexFd, name, old.st_dev, old.st_ino).Ok();
  return fs.UnlinkAt(toFd, slot, 0) == 0 || HoldsFile(fs, toFd, slot, old.st_dev, old.st_ino).IsNot();
}

// name, or name.2, name.3...; cut so that reserve more bytes still fit a
// file name, never inside a UTF-8 sequence.
std::string SlotName(const std::string& name, int n, size_t reserve) {
  const std::string suffix = n == 1 ? std::string() : "." + std::to_string(n);
  const size_t room = kNameMax - reserve - suffix.size();
  if (name.size() <= room) return name + suffix;
  size_t cut = room;
  for (int back = 0; back < 3 && cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80; ++back) {
    --cut;
  }
  if ((static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) cut = room;
  return name.substr(0, cut) + suffix;
}

// Every byte but the unreserved ones and "/" as %XX, so that any name comes
// back byte for byte.
std::string PercentEncoded(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~' || byte == '/';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string LocalTime(const struct timespec& when, const char* format) {
  struct tm local {};
  const time_t seconds = when.tv_sec;
  localtime_r(&seconds, &local);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

std::string InfoText(const std::string& path) {
  return "[Trash Info]\nPath=" + PercentEncoded(path) +
         "\nDeletionDate=" + LocalTime(WallClockNow(), "%Y-%m-%dT%H:%M:%S") + "\n";
}

// Reserves the slot by creating its .trashinfo only where none is, and makes
// the text lasting. EEXIST when taken; failed, nothing is left.
Status ReserveInfo(FileSystem& fs, int infoFd, const std::string& info, const std::string& text, uid_t uid) {
  const int fd = fs.OpenAt(infoFd, info, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd == -EEXIST) return Status::FromResult(fd, FsCall::kOpenAt);
  if (fd < 0) {
    // A create that reports failure after making the file: the empty one is ours.
    struct stat st;
    if (fs.FstatAt(infoFd, info, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        st.st_uid == uid) {
      fs.UnlinkAt(infoFd, info, 0);
    }
    return Status::FromResult(fd, FsCall::kOpenAt);
  }
  Status result = WriteAll(fs, fd, text.data(), text.size());
  if (result.Ok()) result = Status::FromResult(fs.Fsync(fd), FsCall::kFsync);
  const Status closed = Status::FromResult(fs.Close(fd), FsCall::kClose);
  if (result.Ok()) result = closed;
  if (!result.Ok()) fs.UnlinkAt(infoFd, info, 0);
  return result;
}

}  // namespace

OwnPlace HomeTrashFor(FileSystem& fs, uid_t uid, const char* xdgDataHome, const char* home,
                      const std::string& passwordHome) {
  const auto trashOf = [](const std::string& dataOrHome, const char* below) {
    return dataOrHome.empty() || dataOrHome[0] != '/' ? std::string() : JoinPath(dataOrHome, below);
  };
  const std::string ownTrash = trashOf(passwordHome, ".local/share/Trash");
  std::string wanted;
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    wanted = trashOf(xdgDataHome, "Trash");
  } else {
    wanted = home != nullptr && home[0] == '/' ? trashOf(home, ".local/share/Trash") : ownTrash;
  }
  return ChooseOwnPlace(fs, uid, wanted, ownTrash);
}

KeepPlaces KeepPlacesFromEnvironment(const struct timespec& runStarted) {
  KeepPlaces places;
  places.uid = geteuid();
  places.homeTrash = HomeTrashFor(PosixFileSystem(), places.uid, std::getenv("XDG_DATA_HOME"),
                                  std::getenv("HOME"), PasswordHome(places.uid))
                         .path;
  places.backupName = ".zentabi-replaced-" + LocalTime(runStarted, "%Y%m%d-%H%M%S");
  return places;
}

ReplacedFileKeeper::ReplacedFileKeeper(const FileServices& services, KeepPlaces places,
                                       std::string chosenFolder, const FolderHandle* chosen)
    : m_services(services),
      m_places(std::move(places)),
      m_chosenFolder(std::move(chosenFolder)),
      m_chosen(chosen) {}

Status ReplacedFileKeeper::Keep(const FolderHandle& indexFolder, const std::string& indexFolderName,
                                const std::string& name, const struct stat& old, KeptFile& kept,
                                const std::string& entry) {
  const std::string& at = entry.empty() ? name : entry;
  if (!IsEntryName(name) || !IsEntryName(at) || !IsEntryName(indexFolderName)) return Status{EINVAL};
  if (S_ISDIR(old.st_mode)) return Status{EISDIR};
  const std::string indexPath = JoinPath(m_chosenFolder, indexFolderName);
  auto trash = m_trashByDevice.find(old.st_dev);
  if (trash == m_trashByDevice.end()) {
    trash = m_trashByDevice
                .emplace(old.st_dev, FindTrash(m_services.System(), m_places.homeTrash, m_places.uid,
                                               indexPath, old.st_dev))
                .first;
  }
  if (trash->second.Found()) {
    const Status inTrash =
        KeepInTrash(trash->second, indexFolder, JoinPath(indexPath, name), name, at, old, kept);
    if (inTrash.Errno() != EXDEV) return inTrash;
    // The same file system through another mount: neither a link nor a
    // rename reaches that trash. The backup folder is the next place, for
    // this file and the run's others on that device.
    trash->second = TrashPlace{};
  }
  return KeepInBackup(indexFolder, indexFolderName, name, at, old, kept);
}

Status ReplacedFileKeeper::KeepInTrash(const TrashPlace& trash, const FolderHandle& indexFolder,
                                       const std::string& originalPath, const std::string& name,
                                       const std::string& entry, const struct stat& old, KeptFile& kept) {
  FileSystem& fs = m_services.System();
  // A file system's own trash records the place from its top, so that it
  // holds wherever the file system is mounted.
  const std::string path = trash.topdir.empty()
                               ? originalPath
                               : originalPath.substr(trash.topdir == "/" ? 1 : trash.topdir.size() + 1);
  const std::string text = InfoText(path);
  for (int n = 1; n <= kMostSlots; ++n) {
    const std::string slot = SlotName(name, n, kInfoSuffix.size());
    const std::string info = slot + kInfoSuffix;
    const Status reserved = ReserveInfo(fs, trash.info.Fd(), info, text, m_places.uid);
    if (reserved.Errno() == EEXIST) continue;
    if (!reserved.Ok()) return reserved;

    bool moved = false;
    const Status placed = PlaceSecondName(fs, indexFolder.Fd(), entry, trash.files.Fd(), slot, old, moved);
    if (placed.Errno() == EEXIST) {
      fs.UnlinkAt(trash.info.Fd(), info, 0);
      continue;
    }
    // The second name must be lasting before the caller reuses the first.
    const Status result =
        placed.Ok() ? Status::FromResult(fs.Fsync(trash.files.Fd()), FsCall::kFsync) : placed;
    if (result.Ok()) {
      kept = KeptFile{JoinPath(trash.root, "files"), slot, JoinPath(trash.root, "info/" + info),
                      IdentityOf(old), moved};
      ++m_keptInTrash;
      return Status{};
    }
    // While a second name stands, its .trashinfo shows it in the trash.
    if (!placed.Ok() || TakeBack(fs, indexFolder.Fd(), entry, trash.files.Fd(), slot, old, moved)) {
      fs.UnlinkAt(trash.info.Fd(), info, 0);
    }
    return result;
  }
  return Status{EEXIST};
}

Status ReplacedFileKeeper::KeepInBackup(const FolderHandle& indexFolder, const std::string& indexFolderName,
                                        const std::string& name, const std::string& entry,
                                        const struct stat& old, KeptFile& kept) {
  if (!IsEntryName(m_places.backupName)) return Status{EINVAL};
  FileSystem& fs = m_services.System();
  // The path may name another folder by now (renamed away, a link in its
  // place): the run's own open folder is the one it claimed.
  const bool held = m_chosen != nullptr && m_chosen->IsOpen();
  FolderHandle opened;
  if (!held) {
    opened = FolderHandle(fs, fs.OpenAt(AT_FDCWD, m_chosenFolder, kKeptFolderFlags & ~O_NOFOLLOW, 0));
    if (!opened.IsOpen()) return Status::FromResult(opened.Fd(), FsCall::kOpenAt);
  }
  const int chosen = held ? m_chosen->Fd() : opened.Fd();
  FolderHandle backup;
  FolderHandle folder;
  Status result = OpenBackup(chosen, backup);
  if (result.Ok()) result = MakePrivateFolder(fs, backup.Fd(), indexFolderName, folder);
  if (result.Ok() && !OwnFolder(fs, folder, m_places.uid, true)) result = Status{EPERM};
  for (int n = 1; result.Ok() && n <= kMostSlots; ++n) {
    const std::string slot = SlotName(name, n, 0);
    bool moved = false;
    const Status placed = PlaceSecondName(fs, indexFolder.Fd(), entry, folder.Fd(), slot, old, moved);
    if (placed.Errno() == EEXIST) continue;
    result = placed.Ok() ? Status::FromResult(fs.Fsync(folder.Fd()), FsCall::kFsync) : placed;
    if (result.Ok()) {
      kept = KeptFile{JoinPath(BackupFolder(), indexFolderName), slot, "", IdentityOf(old), moved};
      ++m_keptInBackup;
      return Status{};
    }
    if (placed.Ok() && !TakeBack(fs, indexFolder.Fd(), entry, folder.Fd(), slot, old, moved)) return result;
  }
  if (result.Ok()) result = Status{EEXIST};
  // The backup folders stay only while they hold something.
  if (backup.IsOpen()) {
    fs.UnlinkAt(backup.Fd(), indexFolderName, AT_REMOVEDIR);
    fs.UnlinkAt(chosen, m_backupName, AT_REMOVEDIR);
  }
  return result;
}

Status ReplacedFileKeeper::OpenBackup(int chosen, FolderHandle& backup) {
  FileSystem& fs = m_services.System();
  if (!m_backupName.empty()) {
    const Status result = MakePrivateFolder(fs, chosen, m_backupName, backup);
    if (result.Ok() && !OwnFolder(fs, backup, m_places.uid, true)) return Status{EPERM};
    return result;
  }
  // The name the run's start time gives can be foreseen: something else
  // standing there (a link planted ahead of the run, another user's
  // folder) is passed over for the next free name.
  for (int n = 1; n <= kMostBackupNames; ++n) {
    const std::string name = n == 1 ? m_places.backupName : m_places.backupName + "-" + std::to_string(n);
    const Status result = MakePrivateFolder(fs, chosen, name, backup);
    if (result.Ok() && OwnFolder(fs, backup, m_places.uid, true)) {
      m_backupName = name;
      return Status{};
    }
    backup.Reset();
    const int error = result.Errno();
    if (error != 0 && error != ENOTDIR && error != ELOOP && error != EEXIST) return result;
  }
  return Status{EEXIST};
}

void ReplacedFileKeeper::Release(const FolderHandle& indexFolder, const std::string& name,
                                 const KeptFile& kept) {
  if (!IsEntryName(name) || !IsEntryName(kept.name)) return;
  FileSystem& fs = m_services.System();
  FolderHandle folder(fs, fs.OpenAt(AT_FDCWD, kept.folder, kKeptFolderFlags, 0));
  if (!folder.IsOpen()) return;
  const FileIdentity& id = kept.identity;
  if (!HoldsFile(fs, folder.Fd(), kept.name, id.device, id.inode).is) return;
  if (kept.moved) {
    if (!RenameNoReplace(fs, folder.Fd(), kept.name, indexFolder.Fd(), name, id.device, id.inode).Ok())
      return;
  } else {
    // The second name is the only one once the name holds another file.
    if (!HoldsFile(fs, indexFolder.Fd(), name, id.device, id.inode).is) return;
    if (fs.UnlinkAt(folder.Fd(), kept.name, 0) < 0 &&
        !HoldsFile(fs, folder.Fd(), kept.name, id.device, id.inode).IsNot()) {
      return;
    }
  }
  if (!kept.infoPath.empty()) {
    fs.UnlinkAt(AT_FDCWD, kept.infoPath, 0);
    --m_keptInTrash;
  } else {
    --m_keptInBackup;
    RemoveEmptyBackup(fs, kept.folder, m_chosenFolder);
  }
}

std::string ReplacedFileKeeper::BackupFolder() const {
  return JoinPath(m_chosenFolder, m_backupName.empty() ? m_places.backupName : m_backupName);
}

std::string ReplacedFileKeeper::InBackup(const KeptFile& kept) const {
  const std::string backup = BackupFolder();
  if (!kept.infoPath.empty() || !kept.folder.starts_with(backup + "/")) return {};
  return JoinPath(kept.folder.substr(m_chosenFolder.size() + (m_chosenFolder.ends_with('/') ? 0 : 1)),
                  kept.name);
}

}  // namespace zentabi
