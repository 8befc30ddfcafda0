// A small tmpfs mounted on a fresh temporary folder for one test, so that a
// real "no space left on device" can be met. Mounting needs root and a kernel
// that lets this process mount; where it cannot, Mounted() is false and
// WhyNot() says why, for SKIP_UNLESS_CI. Unmounted and removed on destruction.
#pragma once

#include <cstddef>
#include <string>

#include "SkipUnlessCi.h"

namespace zentabi::testing {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(size_t bytes = size_t{256} << 10);
  // Mounted on the existing folder mountPoint instead (an index folder that
  // is a file system of its own), which stays when it is unmounted.
  SmallTmpfs(size_t bytes, const std::string& mountPoint);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return m_mounted; }
  const std::string& WhyNot() const { return m_whyNot; }
  // Absolute path of the mount point, no trailing "/".
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

 private:
  std::string m_path;
  std::string m_whyNot;
  bool m_mounted = false;
  bool m_ownFolder = true;  // the mount point was made for it
};

}  // namespace zentabi::testing
