// A small file system of a real kind (xfs, say) made on a loop device over a
// sparse image file, mounted on a fresh temporary folder for one test or
// bench, for what only that kind does (blocks shared between files). Needs
// root, the kind's mkfs and a kernel that lends loop devices here; where any
// is missing, Mounted() is false and WhyNot() says why. Unmounted, its loop
// device let go and its image removed on destruction, whatever the test did.
#pragma once

#include <cstddef>
#include <string>

namespace zentabi::testing {

class LoopFileSystem {
 public:
  LoopFileSystem(const std::string& type, size_t bytes);
  ~LoopFileSystem();
  LoopFileSystem(const LoopFileSystem&) = delete;
  LoopFileSystem& operator=(const LoopFileSystem&) = delete;

  bool Mounted() const { return m_mounted; }
  const std::string& WhyNot() const { return m_whyNot; }
  // Absolute path of the mount point, no trailing "/".
  const std::string& Path() const { return m_mountPoint; }
  std::string operator/(const std::string& relative) const { return m_mountPoint + "/" + relative; }

 private:
  bool Make(const std::string& type, size_t bytes);

  std::string m_folder;  // holds the image and the mount point
  std::string m_image;
  std::string m_mountPoint;
  std::string m_device;
  std::string m_whyNot;
  bool m_mounted = false;
};

}  // namespace zentabi::testing
