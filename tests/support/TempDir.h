// A temporary folder for one test, removed with everything in it afterwards,
// with small helpers to lay files down and read them back byte for byte.
#pragma once

#include <string>
#include <vector>

namespace zentabi::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Absolute path, no trailing "/".
  const std::string& Path() const { return m_path; }
  // Path() + "/" + relative.
  std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }
  // The folder text as the user would type it: ending in "/".
  std::string FolderText() const { return m_path + "/"; }

  void WriteFile(const std::string& relative, const std::string& bytes, mode_t mode = 0644) const;
  void MakeFolder(const std::string& relative, mode_t mode = 0755) const;
  void MakeLink(const std::string& relative, const std::string& target) const;
  bool Exists(const std::string& relative) const;  // without following links
  std::string ReadFile(const std::string& relative) const;
  // Names directly in relative ("" for the folder itself), sorted by bytes.
  std::vector<std::string> List(const std::string& relative = "") const;

 private:
  std::string m_path;
};

// Works in another directory for one scope, then returns to the one before.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& path);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

  // The working directory now, as the kernel has it.
  static std::string Current();

 private:
  std::string m_previous;
};

}  // namespace zentabi::testing
