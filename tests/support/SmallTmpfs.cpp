/*
 * Mounts a tmpfs of limited size, either on a fresh temporary folder or on a folder the caller
 * names. m_mounted is set once the mount has succeeded; a failure leaves its reason in m_whyNot
 * instead. The destructor unmounts, and removes the folder only where it is the object's own.
 */
#include "SmallTmpfs.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zentabi::testing {

SmallTmpfs::SmallTmpfs(size_t bytes) {
  if (::geteuid() != 0) {
    m_whyNot = "mounting a small tmpfs needs root";
    return;
  }
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zentabi-tmpfs-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    m_whyNot = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  m_path = pattern;
  // A bare number is in bytes, as in "size=1048576,mode=0755"; tmpfs takes a size of 0 as no
  // limit.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
    // The reason is taken first, since rmdir may change errno. Clearing the path then leaves the
    // destructor nothing to remove.
    m_whyNot = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    ::rmdir(m_path.c_str());
    m_path.clear();
    return;
  }
  m_mounted = true;
}

SmallTmpfs::SmallTmpfs(size_t bytes, const std::string& mountPoint) : m_path(mountPoint), m_ownFolder(false) {
  if (::geteuid() != 0) {
    m_whyNot = "mounting a small tmpfs needs root";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
    m_whyNot = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    return;
  }
  m_mounted = true;
}

SmallTmpfs::~SmallTmpfs() {
  if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
  if (m_ownFolder && !m_path.empty()) ::rmdir(m_path.c_str());
}

}  // namespace zentabi::testing
