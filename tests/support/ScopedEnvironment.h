// Sets environment variables for one test and puts them back afterwards,
// with the locale the process had; and builds a locale of the tests' own where the machine
// has none generated (Debian's locales package carries the sources), found
// through LOCPATH.
#pragma once

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentabi::testing {

class ScopedEnvironment {
 public:
  ScopedEnvironment() : m_locale(setlocale(LC_ALL, nullptr)) {}
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const char* name, const std::string& value) {
    Remember(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Remember(name);
    unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
    setlocale(LC_ALL, m_locale.c_str());
  }

 private:
  void Remember(const char* name) {
    const char* value = getenv(name);
    m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::string m_locale;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Builds locale "<source>.<name suffix>" (e.g. ja_JP and SHIFT_JIS as
// ja_JP.SJIS) into folder; whether it is there afterwards.
inline bool BuildLocale(const std::string& folder, const std::string& source, const std::string& charmap,
                        const std::string& name) {
  const std::string command = "localedef --no-warnings=ascii -i " + source + " -f " + charmap + " '" +
                              folder + "/" + name + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 &&
         std::system(("test -d '" + folder + "/" + name + "'").c_str()) == 0;
}

}  // namespace zentabi::testing
