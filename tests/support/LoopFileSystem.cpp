/*
 * Builds a loop-mounted file system in stages and takes it down again. The constructor leaves the
 * work to Make, which creates a temporary folder, lays an image file in it, formats the image,
 * attaches a loop device and mounts that. Make stores the paths and the device name in members as
 * it goes and stops at the first stage that fails, with the reason in m_whyNot, so the destructor
 * can undo a half-finished set-up from those members. The outside tools run through RunTool,
 * without a shell.
 */
#include "LoopFileSystem.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace zentabi::testing {

namespace {

// Runs a program found in /sbin or /usr/sbin with its output to out (standard
// error dropped); returns its exit status, or -1 when it could not run.
int RunTool(std::vector<std::string> arguments, std::string* out = nullptr) {
  for (const char* folder : {"/usr/sbin/", "/sbin/"}) {
    const std::string path = folder + arguments[0];
    if (::access(path.c_str(), X_OK) == 0) {
      arguments[0] = path;
      break;
    }
  }
  // Still a bare name, so neither folder has it as an executable. posix_spawn does not search PATH
  // and needs the full path.
  if (arguments[0].front() != '/') return -1;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  // argv points into the strings of arguments, which must stay unchanged until the spawn is done.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return -1;
  }
  char buffer[256];
  // Drains the pipe before waiting for the child, which could otherwise block on a full pipe. The
  // read sees the end only because this process has closed its own write end.
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    if (out != nullptr) out->append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

LoopFileSystem::LoopFileSystem(const std::string& type, size_t bytes) {
  m_mounted = Make(type, bytes);
}

bool LoopFileSystem::Make(const std::string& type, size_t bytes) {
  if (::geteuid() != 0) {
    m_whyNot = "a loop-mounted " + type + " needs root";
    return false;
  }
  if (::access(("/sbin/mkfs." + type).c_str(), X_OK) != 0 &&
      ::access(("/usr/sbin/mkfs." + type).c_str(), X_OK) != 0) {
    m_whyNot = "mkfs." + type + " is not installed";
    return false;
  }
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zentabi-loop-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    m_whyNot = std::string("mkdtemp: ") + std::strerror(errno);
    return false;
  }
  m_folder = pattern;
  m_image = m_folder + "/image";
  m_mountPoint = m_folder + "/mount";
  const int fd = ::open(m_image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // The first step to fail stops the chain, so errno below is that step's.
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0 || ::mkdir(m_mountPoint.c_str(), 0755) != 0) {
    m_whyNot = std::string("cannot lay the image down: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  if (RunTool({"mkfs." + type, "-q", m_image}) != 0) {
    m_whyNot = "mkfs." + type + " failed on a " + std::to_string(bytes >> 20) + " MiB image";
    return false;
  }
  std::string device;
  if (RunTool({"losetup", "--find", "--show", m_image}, &device) != 0 || device.empty()) {
    m_whyNot = "no loop device can be had here (losetup --find failed)";
    return false;
  }
  while (!device.empty() && (device.back() == '\n' || device.back() == ' ')) device.pop_back();
  // Stored before the mount, so that the destructor lets the loop device go even when the mount
  // fails.
  m_device = device;
  if (::mount(m_device.c_str(), m_mountPoint.c_str(), type.c_str(), MS_NOSUID | MS_NODEV, nullptr) != 0) {
    m_whyNot = "cannot mount " + type + " from " + m_device + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

LoopFileSystem::~LoopFileSystem() {
  // The mount goes first, since a mount point in use cannot be removed, and the folder last, since
  // it must be empty. MNT_DETACH works even while a file in the mount is still open.
  if (m_mounted) ::umount2(m_mountPoint.c_str(), MNT_DETACH);
  if (!m_device.empty()) RunTool({"losetup", "-d", m_device});
  if (!m_image.empty()) ::unlink(m_image.c_str());
  if (!m_mountPoint.empty()) ::rmdir(m_mountPoint.c_str());
  if (!m_folder.empty()) ::rmdir(m_folder.c_str());
}

}  // namespace zentabi::testing
