/*
 * Walks a folder depth first through raw POSIX calls and fills one map from relative path to
 * entry, which the recursion shares by reference. Each level opens its children relative to its
 * own descriptor and passes the path so far down as a prefix. Failing to open, list or stat an
 * entry, or to read a file, throws a runtime_error carrying the errno number.
 */
#include "FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace zentabi::testing {

namespace {

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[64 << 10];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) throw std::runtime_error("read: " + std::to_string(errno));
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

// Takes over dirFd: closedir closes it along with the stream, so callers must not. prefix is empty
// at the top and ends in "/" below it, so a.txt inside A gets "A/" + "a.txt".
void ReadInto(int dirFd, const std::string& prefix, FolderTree& tree) {
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) throw std::runtime_error("fdopendir: " + std::to_string(errno));
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = prefix + name;
    struct stat st;
    // Without AT_SYMLINK_NOFOLLOW a link to a folder would be entered, and one pointing at its own
    // parent would recurse without end.
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      throw std::runtime_error("fstatat " + path + ": " + std::to_string(errno));
    }
    // The entry exists before its kind is known, so a socket or FIFO stays listed as kOther
    // without being opened. References into a std::map survive the insertions made by the
    // recursion.
    TreeEntry& slot = tree[path];
    if (S_ISLNK(st.st_mode)) {
      // readlinkat adds no terminator and returns the length, which trims the spare byte: target
      // "a.txt" gets 6 bytes, then shrinks to 5.
      std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
      ssize_t length = ::readlinkat(::dirfd(dir), name.c_str(), target.data(), target.size());
      target.resize(length < 0 ? 0 : static_cast<size_t>(length));
      slot = LinkEntry(target);
    } else if (S_ISDIR(st.st_mode)) {
      slot = FolderEntryOf();
      int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) throw std::runtime_error("open " + path + ": " + std::to_string(errno));
      ReadInto(sub, path + "/", tree);
    } else if (S_ISREG(st.st_mode)) {
      int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) throw std::runtime_error("open " + path + ": " + std::to_string(errno));
      slot = FileEntry(ReadAll(fd));
      ::close(fd);
    }
  }
  ::closedir(dir);
}

}  // namespace

void PrintTo(const TreeEntry& entry, std::ostream* out) {
  // Indexed by TreeEntry::Kind, so the order must match that enum.
  static constexpr const char* kKinds[] = {"file", "folder", "link", "other"};
  *out << kKinds[entry.kind];
  // Shows at most 40 bytes but the full size: 100 bytes print as 40, "..." and "(100 bytes)".
  if (entry.kind == TreeEntry::kFile || entry.kind == TreeEntry::kLink) {
    *out << " \"" << (entry.bytes.size() > 40 ? entry.bytes.substr(0, 40) + "..." : entry.bytes) << "\" ("
         << entry.bytes.size() << " bytes)";
  }
}

FolderTree ReadFolderTree(const std::string& root) {
  FolderTree tree;
  // Without O_NOFOLLOW, unlike the opens below the root, so root itself may be a link to a folder.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open " + root + ": " + std::to_string(errno));
  ReadInto(fd, "", tree);
  return tree;
}

}  // namespace zentabi::testing
