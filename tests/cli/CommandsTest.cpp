// The three commands in process, over real folders: what each prints, the
// exit status it gives, and what it leaves on disk. Standard error is a
// memory stream here, no terminal: nothing is asked, no progress drawn.
#include "Commands.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ExitStatus.h"
#include "FaultyFileSystem.h"
#include "OtherUser.h"
#include "ScopedEnvironment.h"
#include "SkipUnlessCi.h"
#include "TempDir.h"
#include "files/StateFolder.h"
#include "naming/CodePage.h"

namespace zentabi::cli {
namespace {

using testing::ScopedEnvironment;
using testing::TempDir;

// Standard output and error in memory, as the command line writes them.
class Streams {
 public:
  // Each memory stream keeps the addresses of its text and size fields and writes to them later,
  // so the object must stay where it was built. Those fields are declared before the streams so
  // that their initial values are set before the streams open.
  Streams() : m_out(open_memstream(&m_outText, &m_outSize)), m_err(open_memstream(&m_errText, &m_errSize)) {}
  ~Streams() {
    // Closing flushes and can still move the buffer, so the buffers are freed only after both
    // streams are closed.
    std::fclose(m_out);
    std::fclose(m_err);
    std::free(m_outText);
    std::free(m_errText);
  }
  std::FILE* Out() const { return m_out; }
  std::FILE* Err() const { return m_err; }
  std::string OutText() {
    // The text and size are up to date only after a flush. What comes back is everything written
    // since the start, not since the last call, so tests that run a second command and compare its
    // whole output use fresh Streams.
    std::fflush(m_out);
    return std::string(m_outText, m_outSize);
  }
  std::string ErrText() {
    std::fflush(m_err);
    return std::string(m_errText, m_errSize);
  }

 private:
  char* m_outText = nullptr;
  size_t m_outSize = 0;
  char* m_errText = nullptr;
  size_t m_errSize = 0;
  std::FILE* m_out;
  std::FILE* m_err;
};

// Gives each test its own folder to sort, a separate start folder, and a third one that the XDG
// variables point into, so state and data files do not land in the user's home.
class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest() : m_codePage(MakeCodePageUtf8()), m_console(m_streams.Out(), m_streams.Err(), *m_codePage) {
    m_environment.Set("XDG_STATE_HOME", m_state / "state");
    m_environment.Set("XDG_DATA_HOME", m_state / "data");
    // Names print as a UTF-8 terminal shows them.
    setlocale(LC_ALL, "C.UTF-8");
  }

  // A request with consent already given unless yes is false. Its answers come from /dev/null,
  // which is no terminal and ends at once. The pointer is borrowed from the fixture.
  CommandRequest Request(bool yes = true) const {
    CommandRequest request;
    request.folder = m_folder.FolderText();
    request.workingDirectory = m_start.Path();
    request.yes = yes;
    request.answers = m_noTerminal.get();
    return request;
  }

  TempDir m_state;
  TempDir m_folder;
  TempDir m_start;  // the log's folder
  ScopedEnvironment m_environment;
  std::unique_ptr<CodePage> m_codePage;
  Streams m_streams;
  // Built from the streams and the code page, so both must be declared above it; they are then
  // also destroyed after it.
  Console m_console;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_noTerminal{std::fopen("/dev/null", "r"), &std::fclose};
  FileServices m_services;
  // Zero lets a run go on; a nonzero value stops it.
  std::atomic<int16_t> m_abort{0};
};

TEST_F(CommandsTest, ListPrintsOneLineARowWithMarksAndTheCountsOnStandardError) {
  for (const char* name : {"apple", "b c", "new\nline", "\xE3\x81\x82い", "taken", "tab\there"}) {
    m_folder.WriteFile(name, "x");
  }
  m_folder.MakeFolder("T");
  m_folder.WriteFile("T/taken", "already there");
  // A plain folder is never listed; a link to one moves as the link.
  m_folder.MakeFolder("plain");
  m_folder.MakeLink("sub", "T");

  EXPECT_EQ(ListFolder(Request(), m_console, m_services), kExitDone);
  // A row is the name, a tab, the destination folder and, where there is one, a tab and a mark.
  // Spaces, tabs and newlines within names are escaped, so each row stays one line with clear
  // fields. "taken" is marked as failing because T/taken exists and a plain move does not replace
  // it.
  EXPECT_EQ(m_streams.OutText(),
            "apple\tA\n"
            "b\\ c\tB\n"
            "new\\nline\tN\n"
            "sub\tS\tfolder\n"
            "tab\\there\tT\n"
            "taken\tT\tfails\n"
            "\xE3\x81\x82い\t\xE3\x81\x82\n");
  EXPECT_EQ(m_streams.ErrText(), "ファイル：7 件\n移動できないファイル：1 件、移動されるフォルダ：1 件\n");
}

TEST_F(CommandsTest, ListWithZeroWritesRawFieldsAndTheCopyMethodsMarks) {
  m_folder.WriteFile("new\nline", "x");
  m_folder.WriteFile("taken", "x");
  m_folder.MakeFolder("T");
  m_folder.WriteFile("T/taken", "y");
  CommandRequest request = Request();
  request.nulSeparated = true;
  request.copyThenDelete = true;

  EXPECT_EQ(ListFolder(request, m_console, m_services), kExitDone);
  // The length is given because the text holds NUL bytes, at which a plain literal would be cut:
  // 12 bytes for the first row and 17 for the second. Here the mark field is written even when
  // empty, so a reader can count three fields a row. Copying replaces an existing file, hence the
  // other mark.
  EXPECT_EQ(m_streams.OutText(), std::string("new\nline\0N\0\0taken\0T\0replaces\0", 29));
  EXPECT_EQ(m_streams.ErrText(), "ファイル：2 件\n置き換えられるファイル：1 件\n");
}

// Under a Shift-JIS locale names are code page 932 bytes, printed as they
// are, and the words are written in that code page too. "ソ" ends in a
// backslash byte, which is part of the character, not one to double.
TEST_F(CommandsTest, ListUnderShiftJisPrintsNamesAndWordsInCodePage932) {
  TempDir locales;
  if (!testing::BuildLocale(locales.Path(), "ja_JP", "SHIFT_JIS", "ja_JP.SJIS")) {
    SKIP_UNLESS_CI("localedef cannot build ja_JP.SJIS here (Debian's locales package has its sources)");
  }
  m_environment.Set("LOCPATH", locales.Path());
  ASSERT_NE(setlocale(LC_ALL, "ja_JP.SJIS"), nullptr);
  const std::unique_ptr<CodePage> cp932 = MakeCodePage932();
  m_folder.WriteFile(
      "\x83\x5C"
      "abc",
      "x");
  m_folder.WriteFile("\x82\xA0 \xFF", "x");
  Console console(m_streams.Out(), m_streams.Err(), *cp932);

  EXPECT_EQ(ListFolder(Request(), console, m_services), kExitDone);
  EXPECT_EQ(m_streams.OutText(),
            "\x82\xA0\\ \\377\t\x82\xA0\n"
            "\x83\x5C"
            "abc\t\x83\x5C\n");
  EXPECT_EQ(m_streams.ErrText(), cp932->FromUtf8("ファイル：2 件\n"));
}

TEST_F(CommandsTest, ListRefusesWhatIsNoFolderAndFailsWhenItsOutputCannotBeWritten) {
  m_folder.WriteFile("file", "x");
  CommandRequest request = Request();
  request.folder = m_folder / "file/";
  EXPECT_EQ(ListFolder(request, m_console, m_services), kExitRefused);
  EXPECT_EQ(m_streams.OutText(), "");
  EXPECT_NE(m_streams.ErrText().find("フォルダを開けません：" + (m_folder / "file/")), std::string::npos);

  // /dev/full opens normally but refuses what is written to it. The folder itself is readable, so
  // the status tells a failed output apart from a refused request.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "w"), &std::fclose);
  Console toFull(full.get(), m_streams.Err(), *m_codePage);
  EXPECT_EQ(ListFolder(Request(), toFull, m_services), kExitSomeStayed);
}

// Splits text at sep; the last piece is what follows the last sep.
std::vector<std::string> SplitAt(const std::string& text, char sep) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == sep) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// In a reading style every row has four fields, the mark's there when empty,
// in both forms; the first character's style keeps its three.
TEST_F(CommandsTest, ListInAReadingStyleAddsTheReadingAsAFourthField) {
  constexpr size_t kRows = 5;
  for (const IndexStyle style : {IndexStyle::kSyllabaryRow, IndexStyle::kKana}) {
    SCOPED_TRACE(std::string(IndexStyleWord(style)));
    TempDir folder;
    for (const char* name : {"がっこう.txt", "東京.txt", "Ａｐｐｌｅ.txt", "taken", "new\nline"}) {
      folder.WriteFile(name, "x");
    }
    const auto list = [&](bool raw, std::string& err) {
      CommandRequest request = Request();
      request.folder = folder.FolderText();
      request.indexStyle = style;
      request.nulSeparated = raw;
      Streams streams;
      Console console(streams.Out(), streams.Err(), *m_codePage);
      EXPECT_EQ(ListFolder(request, console, m_services), kExitDone);
      err = streams.ErrText();
      return streams.OutText();
    };
    // Rows of four fields, in either form.
    const auto rowsOf = [&](const std::string& out, bool raw) {
      std::vector<std::vector<std::string>> rows;
      if (raw) {
        const std::vector<std::string> all = SplitAt(out, '\0');
        EXPECT_EQ(all.size(), kRows * 4 + 1) << "four fields a row, each ending in NUL";
        for (size_t row = 0; row * 4 + 4 < all.size(); ++row) {
          rows.emplace_back(all.begin() + row * 4, all.begin() + row * 4 + 4);
        }
      } else {
        EXPECT_TRUE(out.ends_with("\n"));
        for (const std::string& line : SplitAt(out.substr(0, out.size() - 1), '\n')) {
          rows.push_back(SplitAt(line, '\t'));
        }
        EXPECT_EQ(rows.size(), kRows);
      }
      return rows;
    };
    std::string err;
    // "taken" is made to fail: its index folder, whatever the style names it,
    // holds its name.
    for (const auto& row : rowsOf(list(true, err), true)) {
      if (row[0] != "taken") continue;
      folder.MakeFolder(row[1]);
      folder.WriteFile(row[1] + "/taken", "there");
    }
    for (const bool raw : {false, true}) {
      SCOPED_TRACE(raw ? "-z" : "lines");
      std::vector<std::string> names;
      for (const auto& row : rowsOf(list(raw, err), raw)) {
        ASSERT_EQ(row.size(), 4u) << row[0];
        names.push_back(row[0]);
        EXPECT_EQ(row[2], row[0] == "taken" ? "fails" : "") << row[0];
      }
      EXPECT_NE(std::find(names.begin(), names.end(), raw ? "new\nline" : "new\\nline"), names.end());
      EXPECT_EQ(err, "ファイル：5 件\n移動できないファイル：1 件\n");
    }
  }
}

// The readings are the dictionary's for a kanji name (in katakana), else the
// leading character as the name writes it, escaped as the names are.
TEST_F(CommandsTest, ListInEachStyleNamesTheFoldersAndReadingsOfThatStyle) {
  for (const char* name : {"がっこう.txt", "東京.txt", "Ａｐｐｌｅ.txt", "【重要】 会議.txt", "☆.txt"}) {
    m_folder.WriteFile(name, "x");
  }
  struct Case {
    IndexStyle style;
    const char* out;
  };
  // In the names' byte order, as always.
  const Case cases[] = {
      {IndexStyle::kFirstCharacter,
       "☆.txt\t☆\n【重要】\\ 会議.txt\t【\nがっこう.txt\tが\n東京.txt\t東\nＡｐｐｌｅ.txt\tＡ\n"},
      {IndexStyle::kSyllabaryRow,
       "☆.txt\tその他\t\t\n【重要】\\ 会議.txt\tさ行\t\tジュウヨウ\nがっこう.txt\tか行\t\tが\n"
       "東京.txt\tた行\t\tトウキョウ\nＡｐｐｌｅ.txt\tA\t\tＡ\n"},
      {IndexStyle::kKana,
       "☆.txt\tその他\t\t\n【重要】\\ 会議.txt\tし\t\tジュウヨウ\nがっこう.txt\tか\t\tが\n"
       "東京.txt\tと\t\tトウキョウ\nＡｐｐｌｅ.txt\tA\t\tＡ\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(IndexStyleWord(test.style)));
    CommandRequest request = Request();
    request.indexStyle = test.style;
    Streams streams;
    Console console(streams.Out(), streams.Err(), *m_codePage);
    EXPECT_EQ(ListFolder(request, console, m_services), kExitDone);
    EXPECT_EQ(streams.OutText(), test.out);
  }
}

// --run names its folders in the style given, and its journal says so; undo
// takes it back whatever style it is given.
TEST_F(CommandsTest, RunInAReadingStyleIsJournaledInItAndUndoneWhole) {
  for (const char* name : {"がっこう.txt", "東京.txt", "Ａｐｐｌｅ.txt", "apple"})
    m_folder.WriteFile(name, name);
  CommandRequest request = Request();
  request.indexStyle = IndexStyle::kSyllabaryRow;
  ASSERT_EQ(RunFolder(request, m_console, m_services, m_abort), kExitDone) << m_streams.ErrText();
  EXPECT_TRUE(m_folder.Exists("A/apple"));
  const std::vector<std::string> journals = m_state.List("state/zentabi/runs");
  ASSERT_EQ(journals.size(), 1u);
  const std::string journal = m_state.ReadFile("state/zentabi/runs/" + journals[0]);
  EXPECT_TRUE(journal.starts_with("zentabi-journal 6 ")) << journal.substr(0, 40);
  EXPECT_NE(journal.find(" row #"), std::string::npos);

  Streams undoStreams;
  Console undoConsole(undoStreams.Out(), undoStreams.Err(), *m_codePage);
  EXPECT_EQ(UndoNewestRun(Request(), undoConsole, m_services, m_abort), kExitDone) << undoStreams.ErrText();
  EXPECT_EQ(m_folder.List(),
            (std::vector<std::string>{"apple", "がっこう.txt", "東京.txt", "Ａｐｐｌｅ.txt"}));
}

TEST_F(CommandsTest, RunWithoutATerminalNeedsYesAndMovesNothingWithout) {
  m_folder.WriteFile("apple", "x");
  // With no consent and nobody to ask, the run is refused before it moves a file, makes a folder
  // or starts the log.
  EXPECT_EQ(RunFolder(Request(false), m_console, m_services, m_abort), kExitRefused);
  EXPECT_TRUE(m_folder.Exists("apple"));
  EXPECT_FALSE(m_folder.Exists("A"));
  EXPECT_NE(m_streams.ErrText().find("--yes"), std::string::npos);
  EXPECT_FALSE(m_start.Exists("Zentabi.log"));
}

TEST_F(CommandsTest, RunMovesSaysWhatFailedAndWhyThenUndoBringsEverythingBack) {
  m_folder.WriteFile("apple", "a");
  m_folder.WriteFile("berry", "b");
  m_folder.WriteFile("taken", "new");
  m_folder.MakeFolder("T");
  m_folder.WriteFile("T/taken", "old");

  EXPECT_EQ(RunFolder(Request(), m_console, m_services, m_abort), kExitSomeStayed);
  EXPECT_EQ(m_folder.ReadFile("A/apple"), "a");
  EXPECT_EQ(m_folder.ReadFile("B/berry"), "b");
  EXPECT_EQ(m_folder.ReadFile("taken"), "new");
  const std::string said = m_streams.ErrText();
  // Matched up to the opening bracket only, which leaves the reason inside it free to vary.
  EXPECT_NE(said.find("taken: 移動先に同じ名前のファイルが既にあります。（"), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("移動したファイル：2 件、失敗したファイル：1 件\n")) << said;
  EXPECT_TRUE(m_start.Exists("Zentabi.log"));

  Streams undoStreams;
  Console undoConsole(undoStreams.Out(), undoStreams.Err(), *m_codePage);
  EXPECT_EQ(UndoNewestRun(Request(), undoConsole, m_services, m_abort), kExitDone);
  EXPECT_EQ(m_folder.ReadFile("apple"), "a");
  EXPECT_EQ(m_folder.ReadFile("berry"), "b");
  // Undo removes the folder the run had made, while T, which was there before, keeps its old file.
  EXPECT_FALSE(m_folder.Exists("A"));
  EXPECT_EQ(m_folder.ReadFile("T/taken"), "old");
  EXPECT_TRUE(undoStreams.ErrText().ends_with("元に戻したファイル：2 件、元に戻せなかったファイル：0 件\n"))
      << undoStreams.ErrText();

  Streams again;
  Console againConsole(again.Out(), again.Err(), *m_codePage);
  // Having nothing left to undo counts as success, not as an error.
  EXPECT_EQ(UndoNewestRun(Request(), againConsole, m_services, m_abort), kExitDone);
  EXPECT_EQ(again.ErrText(), "元に戻せる整理はありません。\n");
}

// A run whose folder is away (a stick unplugged) is refused for now and
// stays to be undone; it is given up only with --give-up, asked first.
TEST_F(CommandsTest, UndoOfAFolderAwayIsRefusedForNowAndGivenUpOnlyWhenAsked) {
  TempDir older;
  older.WriteFile("old", "o");
  CommandRequest first = Request();
  first.folder = older.FolderText();
  ASSERT_EQ(RunFolder(first, m_console, m_services, m_abort), kExitDone);
  m_folder.WriteFile("apple", "a");
  ASSERT_EQ(RunFolder(Request(), m_console, m_services, m_abort), kExitDone);
  const std::string away = m_folder.Path() + ".away";
  ASSERT_EQ(::rename(m_folder.Path().c_str(), away.c_str()), 0);

  const auto undo = [&](const CommandRequest& request, std::string& said) {
    Streams streams;
    Console console(streams.Out(), streams.Err(), *m_codePage);
    const int status = UndoNewestRun(request, console, m_services, m_abort);
    said = streams.ErrText();
    return status;
  };
  std::string said;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(undo(Request(), said), kExitCouldNotStart);
    EXPECT_NE(said.find("今は元に戻せません。"), std::string::npos) << said;
    EXPECT_NE(said.find("--undo --give-up"), std::string::npos) << said;
  }
  CommandRequest giveUp = Request(false);
  giveUp.giveUp = true;
  EXPECT_EQ(undo(giveUp, said), kExitRefused) << "no terminal to ask, no --yes";
  // Still the one to undo: back at its path, it comes back.
  ASSERT_EQ(::rename(away.c_str(), m_folder.Path().c_str()), 0);
  EXPECT_EQ(undo(giveUp, said), kExitCouldNotStart);
  EXPECT_NE(said.find("あきらめていません"), std::string::npos) << said;
  ASSERT_EQ(::rename(m_folder.Path().c_str(), away.c_str()), 0);

  giveUp.yes = true;
  EXPECT_EQ(undo(giveUp, said), kExitDone);
  EXPECT_NE(said.find("この整理をあきらめました。"), std::string::npos) << said;
  EXPECT_EQ(undo(Request(), said), kExitDone) << said;
  EXPECT_EQ(older.ReadFile("old"), "o");
  EXPECT_EQ(::access((away + "/A/apple").c_str(), F_OK), 0) << "the run given up left as it was";
  ASSERT_EQ(::rename(away.c_str(), m_folder.Path().c_str()), 0);
}

TEST_F(CommandsTest, ARunAnotherHoldsTheFolderAgainstCannotStart) {
  m_folder.WriteFile("apple", "a");
  const int held = ::open(m_folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  // flock ties the lock to this open of the folder, so the command's own open conflicts with it
  // even within one process. The run gives up with a status of its own rather than waiting for the
  // lock.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  CommandRequest request = Request();
  request.noLog = true;
  EXPECT_EQ(RunFolder(request, m_console, m_services, m_abort), kExitCouldNotStart);
  ::close(held);
  EXPECT_TRUE(m_folder.Exists("apple"));
  EXPECT_NE(m_streams.ErrText().find("別の Zentabi"), std::string::npos) << m_streams.ErrText();
  EXPECT_FALSE(m_start.Exists("Zentabi.log"));
}

TEST_F(CommandsTest, AnAbortedRunCountsWhatItLeftAndUndoTakesBackWhatMoved) {
  for (const char* name : {"a1", "a2", "a3"}) m_folder.WriteFile(name, name);
  // The first move raises the flag, as a signal arriving then would.
  FaultyFileSystem faulty;
  faulty.BeforeEachCall([this](FsCall kind) {
    // The flag is raised before the first rename is carried out, and that rename still completes.
    // The run then stops: one file moved, none failed, two left.
    if (kind == FsCall::kRenameAt2) m_abort.store(1);
  });
  const FileServices services(faulty);
  EXPECT_EQ(RunFolder(Request(), m_console, services, m_abort), kExitSomeStayed);
  const std::string said = m_streams.ErrText();
  EXPECT_NE(said.find("移動したファイル：1 件、失敗したファイル：0 件、中断で移動しなかったファイル：2 件"),
            std::string::npos)
      << said;

  // Undo takes the same flag, so it has to be cleared before undo can run to the end.
  m_abort.store(0);
  Streams undoStreams;
  Console undoConsole(undoStreams.Out(), undoStreams.Err(), *m_codePage);
  EXPECT_EQ(UndoNewestRun(Request(), undoConsole, m_services, m_abort), kExitDone);
  EXPECT_EQ(m_folder.List(), (std::vector<std::string>{"a1", "a2", "a3"}));
}

// Rows --exclude and --only leave out: --list marks them excluded (their
// other marks and the hidden line do not count), --run leaves them where
// they are, makes no index folder for them, counts them apart, and its undo
// takes back the rest.
TEST_F(CommandsTest, ExcludedRowsAreMarkedInTheListLeftWhereTheyAreAndCountedApart) {
  for (const char* name : {"apple.txt", "berry.jpg", ".hidden", "taken.txt", "new\nline.txt", "-rf"}) {
    m_folder.WriteFile(name, name);
  }
  m_folder.MakeFolder("T");
  m_folder.WriteFile("T/taken.txt", "old");
  CommandRequest request = Request();
  request.patterns.excluded = {".*", "-*", "taken*"};
  request.patterns.only = {"*.txt", "-*", ".*"};
  request.nulSeparated = true;

  EXPECT_EQ(ListFolder(request, m_console, m_services), kExitDone);
  const std::vector<std::string> fields = SplitAt(m_streams.OutText(), '\0');
  std::vector<std::string> excluded;
  for (size_t at = 0; at + 2 < fields.size(); at += 3) {
    if (fields[at + 2] == "excluded") excluded.push_back(fields[at]);
    // A row that goes keeps its marks as ever.
    if (fields[at] == "apple.txt") {
      EXPECT_EQ(fields[at + 2], "");
    }
  }
  std::sort(excluded.begin(), excluded.end());
  EXPECT_EQ(excluded, (std::vector<std::string>{"-rf", ".hidden", "berry.jpg", "taken.txt"}));
  // No "fails" for taken.txt, no hidden line for .hidden: neither goes.
  EXPECT_EQ(m_streams.ErrText(), "ファイル：6 件\n除外するファイル：4 件\n");

  Streams runStreams;
  Console runConsole(runStreams.Out(), runStreams.Err(), *m_codePage);
  request.nulSeparated = false;
  EXPECT_EQ(RunFolder(request, runConsole, m_services, m_abort), kExitDone);
  EXPECT_EQ(m_folder.List(),
            (std::vector<std::string>{"-rf", ".hidden", "A", "N", "T", "berry.jpg", "taken.txt"}));
  EXPECT_EQ(m_folder.ReadFile("T/taken.txt"), "old");
  EXPECT_TRUE(runStreams.ErrText().ends_with(
      "移動したファイル：2 件、失敗したファイル：0 件、除外したファイル：4 件\n"))
      << runStreams.ErrText();

  Streams undoStreams;
  Console undoConsole(undoStreams.Out(), undoStreams.Err(), *m_codePage);
  EXPECT_EQ(UndoNewestRun(Request(), undoConsole, m_services, m_abort), kExitDone);
  EXPECT_EQ(m_folder.List(), (std::vector<std::string>{"-rf", ".hidden", "T", "apple.txt", "berry.jpg",
                                                       "new\nline.txt", "taken.txt"}));
  EXPECT_TRUE(undoStreams.ErrText().ends_with("元に戻したファイル：2 件、元に戻せなかったファイル：0 件\n"))
      << undoStreams.ErrText();
}

TEST_F(CommandsTest, ARunWithEveryFileExcludedMovesNothingAndWritesNoJournal) {
  m_folder.WriteFile("a.txt", "a");
  m_folder.WriteFile("b.txt", "b");
  CommandRequest request = Request();
  request.patterns.excluded = {"*"};
  EXPECT_EQ(RunFolder(request, m_console, m_services, m_abort), kExitDone);
  EXPECT_EQ(m_streams.ErrText(), "ファイル：2 件\n除外するファイル：2 件\n移動するファイルはありません。\n");
  EXPECT_EQ(m_folder.List(), (std::vector<std::string>{"a.txt", "b.txt"}));
  Streams undoStreams;
  Console undoConsole(undoStreams.Out(), undoStreams.Err(), *m_codePage);
  EXPECT_EQ(UndoNewestRun(Request(), undoConsole, m_services, m_abort), kExitDone);
  EXPECT_EQ(undoStreams.ErrText(), "元に戻せる整理はありません。\n");
}

TEST_F(CommandsTest, ARunWhoseJournalCannotBeBegunMovesNothingAndExitsThree) {
  m_folder.WriteFile("apple", "a");
  // A file stands where the runs folder would go.
  m_state.WriteFile("state", "not a folder");
  for (const bool copy : {false, true}) {
    CommandRequest request = Request();
    request.copyThenDelete = copy;
    EXPECT_EQ(RunFolder(request, m_console, m_services, m_abort), kExitCouldNotStart) << copy;
    EXPECT_EQ(m_folder.List(), std::vector<std::string>{"apple"}) << copy;
    EXPECT_FALSE(m_start.Exists("Zentabi.log")) << copy;
  }
  const std::string said = m_streams.ErrText();
  EXPECT_NE(said.find("元に戻すための記録を書き込めないため、ファイルを移動しませんでした。\n" +
                      m_state.Path() + "/state/zentabi/runs\n"),
            std::string::npos)
      << said;
}

// The files all moved, but what would take them back or tell of them did not
// all get written: the run says so and exits 4, before "some stayed".
TEST_F(CommandsTest, ARunWhoseJournalOrLogFailedExitsFour) {
  struct Case {
    const char* label;
    bool noLog;
    std::function<void(FaultyFileSystem&)> arm;
    const char* told;
  };
  const Case cases[] = {
      // The plan is written in one go; the next write is the line of the
      // index folder made.
      {"journal", true, [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWrite, 2, EIO); },
       "元に戻すための記録を書き込めませんでした。"},
      // The log, and its place in the state folder after it.
      {"log", false,
       [](FaultyFileSystem& fs) {
         fs.FailWhere(
             FsCall::kOpenAt, [](const std::string& path) { return path.ends_with("Zentabi.log"); }, EACCES);
       },
       "ログファイルに書き込めませんでした。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir folder;
    folder.WriteFile("apple", "a");
    folder.WriteFile("taken", "new");
    folder.MakeFolder("T");
    folder.WriteFile("T/taken", "old");
    FaultyFileSystem faulty;
    c.arm(faulty);
    Streams streams;
    Console console(streams.Out(), streams.Err(), *m_codePage);
    CommandRequest request = Request();
    request.folder = folder.FolderText();
    request.noLog = c.noLog;
    // With a failed row, as without.
    EXPECT_EQ(RunFolder(request, console, FileServices(faulty), m_abort), kExitRecordFailed);
    EXPECT_EQ(folder.ReadFile("A/apple"), "a");
    EXPECT_NE(streams.ErrText().find(c.told), std::string::npos) << streams.ErrText();
  }
}

TEST_F(CommandsTest, TheRootIsNeverSorted) {
  // Consent is already set in this request, so the refusal shows that it does not override the
  // rule for the root.
  CommandRequest request = Request();
  request.folder = "/";
  EXPECT_EQ(RunFolder(request, m_console, m_services, m_abort), kExitRefused);
  EXPECT_EQ(m_streams.ErrText(), "ルートフォルダ（/）は整理できません。\n");
}

// Root with a user's HOME (sudo -E) makes nothing in that home: the
// journal, the log and the trash go to root's own home, which the command
// line names once. Root's home is a folder of the test's, put over it in a
// mount namespace of the child's own.
TEST_F(CommandsTest, RootWithAnotherUsersHomeMakesNothingThereAndSaysWhereItsOwnWent) {
  const std::optional<testing::OtherUser> other = testing::EnsureOtherUser();
  if (!other) SKIP_UNLESS_CI("needs root and the user zentabi-other");
  const std::string rootHome = PasswordHome(::geteuid());
  TempDir foreign;
  TempDir ownHome;
  ASSERT_EQ(::chown(foreign.Path().c_str(), other->uid, other->gid), 0);
  ASSERT_EQ(::chmod(foreign.Path().c_str(), 0755), 0);
  m_folder.WriteFile("taken", "new");
  m_folder.MakeFolder("T");
  m_folder.WriteFile("T/taken", "old");
  CommandRequest request = Request();
  request.copyThenDelete = true;
  // The log has no start-up directory here, so it goes to the state folder.
  request.workingDirectory.clear();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(ownHome.Path().c_str(), rootHome.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(77);
    }
    ::setenv("HOME", foreign.Path().c_str(), 1);
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("XDG_DATA_HOME");
    const int ran = RunFolder(request, m_console, m_services, m_abort);
    const std::string said = m_streams.ErrText();
    const bool told = said.find("記録とログ：" + rootHome + "/.local/state/zentabi\n") != std::string::npos &&
                      said.find("ごみ箱：" + rootHome + "/.local/share/Trash\n") != std::string::npos;
    ::_exit(ran == kExitDone && told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) SKIP_UNLESS_CI("no mount namespace here to stand in for root's home");
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(m_folder.ReadFile("T/taken"), "new");
  EXPECT_TRUE(foreign.List().empty());
  EXPECT_FALSE(ownHome.List(".local/state/zentabi/runs").empty());
  EXPECT_TRUE(ownHome.Exists(".local/state/zentabi/Zentabi.log"));
  // Root's trash is made there; the file it replaced is kept beside the
  // folder, for the mount over root's home is one no link crosses.
  EXPECT_TRUE(ownHome.Exists(".local/share/Trash/files"));
}

}  // namespace
}  // namespace zentabi::cli

namespace zentabi::cli {
namespace {

// --on-clash: each row whose name is taken says in --list what it will do,
// and --run does it; undo takes each back.
TEST_F(CommandsTest, OnClashMarksEachTakenNameAndTheRunDoesItThenUndoTakesItBack) {
  struct Case {
    const char* what;
    bool copy;
    ClashChoice clash;
    const char* mark;    // taken's mark in --list
    const char* counts;  // the count line
    const char* inT;     // what T/taken holds after the run
    bool beside;         // "T/taken (2)" holds the row's file
    int status;
  };
  const Case cases[] = {
      {"move, default", false, ClashChoice::kMethodDefault, "fails", "移動できないファイル：1 件", "old",
       false, kExitSomeStayed},
      {"move, skip", false, ClashChoice::kLeave, "fails", "移動できないファイル：1 件", "old", false,
       kExitSomeStayed},
      {"move, both", false, ClashChoice::kKeepBoth, "keeps-both", "名前に番号を付けて移動するファイル：1 件",
       "old", true, kExitDone},
      {"move, replace", false, ClashChoice::kReplace, "replaces", "置き換えられるファイル：1 件", "new",
       false, kExitDone},
      {"copy, default", true, ClashChoice::kMethodDefault, "replaces", "置き換えられるファイル：1 件", "new",
       false, kExitDone},
      {"copy, skip", true, ClashChoice::kLeave, "fails", "移動できないファイル：1 件", "old", false,
       kExitSomeStayed},
      {"copy, both", true, ClashChoice::kKeepBoth, "keeps-both", "名前に番号を付けて移動するファイル：1 件",
       "old", true, kExitDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    folder.WriteFile("apple", "a");
    folder.WriteFile("taken", "new");
    folder.MakeFolder("T");
    folder.WriteFile("T/taken", "old");
    CommandRequest request = Request();
    request.folder = folder.FolderText();
    request.copyThenDelete = c.copy;
    request.onClash = c.clash;

    Streams listed;
    Console listConsole(listed.Out(), listed.Err(), *m_codePage);
    EXPECT_EQ(ListFolder(request, listConsole, m_services), kExitDone);
    EXPECT_EQ(listed.OutText(), std::string("apple\tA\ntaken\tT\t") + c.mark + "\n");
    EXPECT_EQ(listed.ErrText(), std::string("ファイル：2 件\n") + c.counts + "\n");

    Streams ran;
    Console runConsole(ran.Out(), ran.Err(), *m_codePage);
    EXPECT_EQ(RunFolder(request, runConsole, m_services, m_abort), c.status) << ran.ErrText();
    EXPECT_EQ(folder.ReadFile("T/taken"), c.inT);
    EXPECT_EQ(folder.Exists("T/taken (2)"), c.beside);
    if (c.beside) {
      EXPECT_EQ(folder.ReadFile("T/taken (2)"), "new");
    }
    EXPECT_EQ(folder.Exists("taken"), c.status != kExitDone);

    Streams undone;
    Console undoConsole(undone.Out(), undone.Err(), *m_codePage);
    EXPECT_EQ(UndoNewestRun(request, undoConsole, m_services, m_abort), kExitDone) << undone.ErrText();
    EXPECT_EQ(folder.ReadFile("taken"), "new");
    EXPECT_EQ(folder.ReadFile("T/taken"), "old");
    EXPECT_FALSE(folder.Exists("T/taken (2)"));
    EXPECT_EQ(folder.ReadFile("apple"), "a");
  }
}

// --plan FILE: the rows of --list -z, kept or edited, run as given; every
// wrong row refuses the whole plan in words before anything moves.
TEST_F(CommandsTest, APlanFileRunsAsGivenAndAWrongOneMovesNothing) {
  const std::string row = std::string("apple\0A\0\0", 9);
  const std::string space = std::string("b c\0B\0\0", 7);
  const std::string newline = std::string("new\nline\0N\0\0", 12);
  struct Case {
    const char* what;
    std::string plan;
    int status;
    std::vector<std::string> moved;  // the paths that now hold a file, "apple" where it stayed
    const char* said;                // on standard error, among the rest
  };
  const Case cases[] = {
      {"as listed", row + space + newline, kExitDone, {"A/apple", "B/b c", "N/new\nline"}, "ファイル：3 件"},
      {"a row left out",
       row + newline,
       kExitDone,
       {"A/apple", "N/new\nline", "b c"},
       "移動したファイル：2 件"},
      {"a row --list marked left out",
       row + std::string("b c\0B\0excluded\0", 15) + newline,
       kExitDone,
       {"A/apple", "N/new\nline", "b c"},
       "移動したファイル：2 件"},
      {"a folder of the user's",
       std::string("apple\0果物\0\0", 14) + space,
       kExitDone,
       {"B/b c", "new\nline", "果物/apple"},
       "ファイル：2 件"},
      {"nothing kept", "", kExitDone, {"apple", "b c", "new\nline"}, "移動するファイルはありません。"},
      {"a folder that is a path",
       std::string("apple\0x/y\0\0", 11) + space,
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "apple: "},
      {"a folder that is the parent",
       std::string("apple\0..\0\0", 10),
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "計画ファイルに誤りがあるため、何も移動しませんでした。"},
      {"an empty folder",
       std::string("apple\0\0\0", 8),
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "apple: "},
      {"a name that is a path",
       std::string("../apple\0A\0\0", 12) + row,
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "../apple: 一つのファイルの名前ではありません。"},
      {"a name that is the parent",
       std::string("..\0A\0\0", 6),
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "..: 一つのファイルの名前ではありません。"},
      {"a name twice",
       row + std::string("apple\0B\0\0", 9),
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "apple: 計画ファイルに二度書かれています。"},
      {"a name not in the folder",
       row + std::string("ghost\0G\0\0", 9),
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "ghost: このフォルダにないファイルです。"},
      {"a field missing",
       std::string("apple\0A\0", 8),
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "計画ファイルの形式が --list -z の出力"},
      {"no NUL at the end",
       std::string("apple\0A\0fails", 13),
       kExitRefused,
       {"apple", "b c", "new\nline"},
       "計画ファイルの形式が --list -z の出力"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    for (const char* name : {"apple", "b c", "new\nline"}) folder.WriteFile(name, name);
    TempDir planDir;
    planDir.WriteFile("plan", c.plan);
    CommandRequest request = Request();
    request.folder = folder.FolderText();
    request.planFile = planDir / "plan";
    Streams streams;
    Console console(streams.Out(), streams.Err(), *m_codePage);
    EXPECT_EQ(RunFolder(request, console, m_services, m_abort), c.status) << streams.ErrText();
    EXPECT_NE(streams.ErrText().find(c.said), std::string::npos) << streams.ErrText();
    for (const std::string& path : c.moved) EXPECT_TRUE(folder.Exists(path)) << path;
  }
}

// In a reading index style a row has four fields, the reading last; the
// plan file is read with the style it was listed in.
TEST_F(CommandsTest, APlanFileInAReadingStyleHasFourFieldsARow) {
  m_folder.WriteFile("apple", "a");
  m_folder.WriteFile("berry", "b");
  TempDir planDir;
  planDir.WriteFile("plan", std::string("apple\0A\0\0\0", 10));
  CommandRequest request = Request();
  request.indexStyle = IndexStyle::kSyllabaryRow;
  request.planFile = planDir / "plan";
  EXPECT_EQ(RunFolder(request, m_console, m_services, m_abort), kExitDone) << m_streams.ErrText();
  EXPECT_EQ(m_folder.ReadFile("A/apple"), "a");
  EXPECT_EQ(m_folder.ReadFile("berry"), "b");
  // Three fields a row are not this style's.
  request.indexStyle = IndexStyle::kSyllabaryRow;
  planDir.WriteFile("plan", std::string("berry\0B\0\0", 8));
  EXPECT_EQ(RunFolder(request, m_console, m_services, m_abort), kExitRefused);
  EXPECT_EQ(m_folder.ReadFile("berry"), "b");
}

// A file changed after the plan file was written is not the one the plan
// kept: it stays, its row failed with the reason, the others go.
TEST_F(CommandsTest, APlanFilesRowWhoseFileChangedSinceFailsWithItsReason) {
  m_folder.WriteFile("apple", "a");
  m_folder.WriteFile("berry", "b");
  m_folder.WriteFile("cherry", "c");  // not in the plan: left where it is
  TempDir planDir;
  planDir.WriteFile("plan", std::string("apple\0A\0\0berry\0B\0\0", 18));
  struct stat written {};
  ASSERT_EQ(::stat((planDir / "plan").c_str(), &written), 0);
  // File times go by the kernel's coarse clock: past it, a change is later.
  for (struct timespec now{};
       ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
       (now.tv_sec - written.st_mtim.tv_sec) * 1000000000L + (now.tv_nsec - written.st_mtim.tv_nsec) <
           50'000'000L;) {
    sched_yield();
  }
  m_folder.WriteFile("apple", "a, edited");
  CommandRequest request = Request();
  request.planFile = planDir / "plan";

  Streams listed;
  Console listConsole(listed.Out(), listed.Err(), *m_codePage);
  EXPECT_EQ(ListFolder(request, listConsole, m_services), kExitDone);
  EXPECT_EQ(listed.OutText(), "berry\tB\napple\tA\tfails\n");
  EXPECT_EQ(listed.ErrText(),
            "ファイル：2 件\n移動できないファイル：1 件\n計画ファイルにないファイル 1 件は移動しません。\n");
  EXPECT_EQ(RunFolder(request, m_console, m_services, m_abort), kExitSomeStayed);
  EXPECT_EQ(m_folder.ReadFile("apple"), "a, edited");
  EXPECT_EQ(m_folder.ReadFile("B/berry"), "b");
  EXPECT_EQ(m_folder.ReadFile("cherry"), "c");
  const std::string said = m_streams.ErrText();
  EXPECT_NE(said.find("apple: 一覧を作った後にファイルが変更されたため、移動しませんでした。"),
            std::string::npos)
      << said;
  EXPECT_TRUE(said.ends_with("移動したファイル：1 件、失敗したファイル：1 件\n")) << said;
}

}  // namespace
}  // namespace zentabi::cli
