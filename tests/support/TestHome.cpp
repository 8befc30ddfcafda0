// Linked into every test program: before anything else runs, the program's
// home, XDG folders and temporary folder become the tests' own, so that no
// test reaches the home of whoever runs it, whether ctest starts the program
// (ZENTABI_TEST_HOME names the build tree's test home, made by the fixture
// real_home) or a developer does (a private folder in /tmp, removed at
// exit). The temporary folder lies beside the home's trash, on its file
// system, so a replaced file goes to that trash and never to another file
// system's own.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string g_madeHere;
pid_t g_maker = 0;  // a forked child that exits leaves the folder to its parent

int Remove(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

void RemoveMadeHere() {
  if (!g_madeHere.empty() && ::getpid() == g_maker)
    ::nftw(g_madeHere.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
}

struct TestHome {
  TestHome() {
    std::string home;
    if (const char* given = std::getenv("ZENTABI_TEST_HOME"); given != nullptr && given[0] == '/') {
      home = given;
    } else {
      std::string pattern = "/tmp/zentabi-test-home-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("a home for the tests");
        std::_Exit(1);
      }
      home = g_madeHere = pattern;
      g_maker = ::getpid();
      std::atexit(RemoveMadeHere);
      // As a home is: another user (tests/support/OtherUser.h) reaches the
      // tests' folders below it.
      ::chmod(home.c_str(), 0755);
    }
    static constexpr struct {
      const char* variable;
      const char* folder;
    } kFolders[] = {{"HOME", "home"},
                    {"XDG_STATE_HOME", "state"},
                    {"XDG_DATA_HOME", "data"},
                    {"XDG_CONFIG_HOME", "config"},
                    {"XDG_CACHE_HOME", "cache"},
                    {"XDG_RUNTIME_DIR", "runtime"},
                    {"TMPDIR", "tmp"}};
    for (const auto& [variable, folder] : kFolders) {
      const std::string path = home + "/" + folder;
      // Qt takes a runtime folder only when it is the user's alone.
      ::mkdir(path.c_str(), std::string_view(folder) == "runtime" ? 0700 : 0755);
      ::setenv(variable, path.c_str(), 1);
    }
    ::setenv("ZENTABI_TEST_HOME", home.c_str(), 1);
  }
};

const TestHome g_testHome;

}  // namespace
