// The undo command of the main window over real folders and real journals:
// when it is enabled (nothing yet, after a run, after a restart, after the
// undo), what it asks and with which default, No changing nothing, Yes
// putting the files back behind the progress window with the list showing
// each row, rows that stay and say why, and journals it refuses.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <ctime>
#include <functional>
#include <memory>

#include "CSorterDlg.h"
#include "FailureReasons.h"
#include "FaultyFileSystem.h"
#include "FolderScanner.h"
#include "ListCellProbe.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "ShellOpen.h"
#include "UndoLauncher.h"
#include "UndoTexts.h"
#include "WidgetTestSupport.h"
#include "journal/JournalStore.h"
#include "naming/CodePage.h"
#include "plan/FolderScan.h"
#include "run/ProgressView.h"
#include "run/SortRun.h"
#include "run/Texts.h"
#include "undo/UndoRun.h"
#include "undo/UndoWords.h"

namespace {

using zentabi::testing::ReadAll;
using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;
using zentabi::testing::Write;

constexpr char kCaption[] = "Zentabi";
constexpr char kSomeUndoFailed[] = "いくつかのファイルを元に戻せませんでした。";
constexpr char kLogPutBack[] = "ファイルを元の場所に戻しました。";
constexpr char kTimeFormat[] = "yyyy/MM/dd HH:mm:ss";

// The files of the folder and their index folders, as a run sorts them.
struct SortedFile {
  const char* name;
  const char* indexFolder;
};
constexpr SortedFile kFiles[] = {{"alpha.txt", "A"}, {"beta.txt", "B"}, {"gamma.txt", "G"}};

// The view of an undo started by the test itself.
class QuietView : public zentabi::ProgressView {
 public:
  void SetCurrentFile(const std::string&) override {}
  void SetBarPosition(int32_t) override {}
  void ShowMessage(const std::string&) override {}
  void OpenWithShell(const std::string&) override {}
};

using Act = std::function<void(const QString& folder, const QString& journal)>;

}  // namespace

class UndoCommandTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;
  std::unique_ptr<CSorterDlg> m_main;

  QAction* Command() const { return m_main->FindMenuCommand(IDM_UNDO); }
  QTableView* View() const { return qobject_cast<QTableView*>(m_main->ControlWidget(IDC_FILE_LIST)); }
  QModelIndex Cell(int row, int column) const {
    QCoreApplication::processEvents();
    return View()->model()->index(row, column);
  }
  int RowOf(const QString& name) const {
    QCoreApplication::processEvents();  // the list catches up with its rows
    for (int row = 0; row < View()->model()->rowCount(); ++row) {
      if (Cell(row, 0).data().toString() == name) return row;
    }
    return -1;
  }
  QString JournalPath() const {
    const QDir runs(m_root->filePath("state/zentabi/runs"));
    const QStringList journals = runs.entryList(QDir::Files);
    return journals.size() == 1 ? runs.filePath(journals[0]) : QString();
  }

  // What assistive technology reads of the command in the menu bar.
  QAccessibleInterface* AccessibleCommand() const {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(m_main->findChild<QMenuBar*>());
    if (bar == nullptr) return nullptr;
    for (int i = 0; i < bar->childCount(); ++i) {
      QAccessibleInterface* item = bar->child(i);
      if (item != nullptr && item->text(QAccessible::Name).startsWith(QStringLiteral("元に戻す")))
        return item;
    }
    return nullptr;
  }

  void ExpectCommand(bool enabled, const QString& tipStart) {
    QAction* command = Command();
    QVERIFY(command != nullptr);
    QCOMPARE(command->isEnabled(), enabled);
    QVERIFY2(command->toolTip().startsWith(tipStart), qPrintable(command->toolTip()));
    QCOMPARE(command->statusTip(), command->toolTip());
    QAccessibleInterface* item = AccessibleCommand();
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("元に戻す(U)..."));
    QCOMPARE(item->state().disabled, !enabled);
    QCOMPARE(command->whatsThis(), command->toolTip());
  }

  void OpenMainWindow() {
    m_main = std::make_unique<CSorterDlg>();
    QVERIFY(m_main->Create());
    g_szStartDir = m_root->path().toStdString();
  }

  void List() {
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    QCOMPARE(g_nFileCount, int(std::size(kFiles)));
  }

  void RunFromTheWindow() {
    List();
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    m_main->SendCommand(IDOK);
    for (const SortedFile& file : kFiles) {
      QVERIFY2(QFile::exists(m_folder + "/" + file.indexFolder + "/" + file.name), file.name);
    }
    kit::MessageBoxSeam::Reset();
  }

  void ExpectSorted() {
    for (const SortedFile& file : kFiles) {
      QVERIFY2(!QFile::exists(m_folder + "/" + file.name), file.name);
      QCOMPARE(ReadAll(m_folder + "/" + file.indexFolder + "/" + file.name), QByteArray(file.name));
    }
  }

 private slots:
  void initTestCase() {
    // Local time is not UTC here, so that a time shown in UTC is caught.
    qputenv("TZ", "JST-9");
    tzset();
  }

  void init() {
    RecordKitSeams();
    g_nMoveMethod = 0;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_root->filePath("state")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root->filePath("data")));
    // G was there before the run: undo leaves it.
    QVERIFY(QDir(m_root->path()).mkpath("photos/G"));
    m_folder = m_root->filePath("photos");
    for (const SortedFile& file : kFiles) Write(m_folder + "/" + file.name, file.name);
    OpenMainWindow();
  }

  void cleanup() {
    m_main.reset();
    m_root.reset();
    ReleaseKitSeams();
    g_nMoveMethod = 0;
  }

  void theCommandIsEnabledWhileARunCanBeUndone() {
    QStringList topLevel;
    for (QAction* action : m_main->findChild<QMenuBar*>()->actions()) topLevel << action->text();
    QCOMPARE(topLevel, QStringList({"設定(&S)...", "元に戻す(&U)...", "ヘルプ(&H)"}));
    ExpectCommand(false, QStringLiteral("元に戻せる整理はありません。"));
    // Chosen anyway (a shortcut racing the state), it asks nothing.
    m_main->SendCommand(IDM_UNDO);
    QVERIFY(kit::MessageBoxSeam::Shown().empty());

    RunFromTheWindow();
    ExpectCommand(true, QDateTime::currentDateTime().toString("yyyy/MM/dd"));
    QVERIFY2(Command()->toolTip().endsWith(
                 QStringLiteral(" に「%1」で整理した 3 件のファイルを元に戻します。").arg(m_folder)),
             qPrintable(Command()->toolTip()));

    // A new session finds the run.
    m_main.reset();
    OpenMainWindow();
    ExpectCommand(true, QDateTime::currentDateTime().toString("yyyy/MM/dd"));

    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    Command()->trigger();
    ExpectCommand(false, QStringLiteral("元に戻せる整理はありません。"));
  }

  // A run made by another program while the window stays open.
  void aRunMadeElsewhereIsOfferedOnceThePointerReachesTheMenuBar() {
    ExpectCommand(false, QStringLiteral("元に戻せる整理はありません。"));
    zentabi::FileServices services;
    QuietView view;
    PreparedScan rows(zentabi::kColumnResult + 1);
    const int32_t count =
        zentabi::ScanFolder((m_folder + "/").toStdString(), rows, services, zentabi::ActiveCodePage());
    zentabi::SortRunInput input{(m_folder + "/").toStdString(), count,
                                zentabi::Options{zentabi::kMoveDirectly, false, false}, ""};
    input.journalFolder = zentabi::JournalFolderFromEnvironment();
    QCOMPARE(zentabi::RunSort(input, rows, view, services, zentabi::ActiveCodePage()).moved, count);
    ExpectCommand(false, QStringLiteral("元に戻せる整理はありません。"));

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(m_main->findChild<QMenuBar*>(), &enter);
    ExpectCommand(true, QDateTime::currentDateTime().toString("yyyy/MM/dd"));
  }

  void itAsksWithNoAsDefaultAndNoChangesNothing() {
    // The copy replaces an older beta.txt in B, which undo brings back.
    g_nMoveMethod = 1;
    QVERIFY(QDir(m_folder).mkdir("B"));
    Write(m_folder + "/B/beta.txt", "older beta");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    RunFromTheWindow();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QStringList rowsAfterRun{Cell(0, 0).data().toString(), Cell(1, 0).data().toString(),
                                   Cell(2, 0).data().toString()};

    kit::MessageBoxSeam::SetNextAnswer(IDNO);
    Command()->trigger();

    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].caption, QString::fromUtf8(kCaption));
    QCOMPARE(shown[0].type, unsigned(MB_YESNO | MB_DEFBUTTON2));
    QCOMPARE(shown[0].owner.data(), m_main.get());
    const QStringList lines = shown[0].text.split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("次の整理を元に戻しますか？"));
    QCOMPARE(lines[1], QStringLiteral("フォルダ：") + m_folder);
    QCOMPARE(lines[2], QStringLiteral("元に戻すファイル：3 件"));
    QVERIFY2(lines[3].startsWith(QStringLiteral("整理した日時：")), qPrintable(lines[3]));
    const QDateTime shownTime = QDateTime::fromString(lines[3].mid(7), QString::fromUtf8(kTimeFormat));
    QVERIFY2(shownTime.isValid() && before <= shownTime && shownTime <= after, qPrintable(lines[3]));
    QCOMPARE(lines[4], QStringLiteral("ごみ箱などから戻す、置き換えられたファイル：1 件"));

    ExpectSorted();
    QCOMPARE(ReadAll(m_folder + "/B/beta.txt"), QByteArray("beta.txt"));
    for (int row = 0; row < 3; ++row) QCOMPARE(Cell(row, 0).data().toString(), rowsAfterRun[row]);
    QVERIFY(Command()->isEnabled());

    // The trash emptied since: nothing of it is promised.
    QVERIFY(QFile::remove(m_root->filePath("data/Trash/files/beta.txt")));
    kit::MessageBoxSeam::Reset();
    kit::MessageBoxSeam::SetNextAnswer(IDNO);
    Command()->trigger();
    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));
    QCOMPARE(kit::MessageBoxSeam::Shown()[0].text.split('\n').value(4),
             QStringLiteral("ごみ箱などから戻す、置き換えられたファイル：0 件"));
  }

  void yesPutsEveryFileBack_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("replaces");
    QTest::newRow("move directly") << 0 << false;
    QTest::newRow("copy then delete over an older file") << 1 << true;
  }

  void yesPutsEveryFileBack() {
    QFETCH(int, method);
    QFETCH(bool, replaces);
    g_nMoveMethod = method;
    if (replaces) {
      QVERIFY(QDir(m_folder).mkdir("B"));
      Write(m_folder + "/B/beta.txt", "older beta");
    }
    RunFromTheWindow();
    // The folder text now names another folder: undo goes by its journal.
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_root->path() + "/");
    WaitForScan(*m_main);

    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    Command()->trigger();

    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));  // the question only: nothing failed
    QCOMPARE(View()->model()->rowCount(), 3);
    QCOMPARE(g_nFileCount, 3);
    QCOMPARE(m_main->GetDlgItemText(IDC_FILE_COUNT), QStringLiteral("3"));
    // Newest first.
    for (int row = 0; row < 3; ++row) {
      const SortedFile& file = kFiles[2 - row];
      QCOMPARE(Cell(row, 0).data().toString(), QString::fromUtf8(file.name));
      QCOMPARE(Cell(row, 1).data().toString(), QString::fromUtf8(file.indexFolder));
      QCOMPARE(Cell(row, 2).data().toString(), QStringLiteral("OK"));
      QCOMPARE(AccessibleDescription(View(), row, 2), QString());
    }
    for (const SortedFile& file : kFiles)
      QCOMPARE(ReadAll(m_folder + "/" + file.name), QByteArray(file.name));
    QVERIFY(!QFile::exists(m_folder + "/A"));
    QVERIFY(QDir(m_folder + "/G").exists());
    if (replaces) {
      QCOMPARE(ReadAll(m_folder + "/B/beta.txt"), QByteArray("older beta"));
    } else {
      QVERIFY(!QFile::exists(m_folder + "/B"));
    }
    QVERIFY(!m_main->GetDlgItem(IDOK)->IsWindowEnabled());
    QVERIFY(!Command()->isEnabled());
    // The undo's rows go to the run's log.
    QVERIFY(ReadAll(m_root->filePath("Zentabi.log")).contains(kLogPutBack));
    // The folder text, edited, lists the folder afresh.
    List();
    QCOMPARE(Cell(0, 2).data().toString(), QString());
    QVERIFY(m_main->GetDlgItem(IDOK)->IsWindowEnabled());
  }

  // Undo never takes a file that is not the one the run left, nor a name
  // someone took meanwhile; the rest comes back, and those left, told why,
  // are done with.
  void rowsThatCannotComeBackStayAndSayWhy() {
    RunFromTheWindow();
    Write(m_folder + "/A/alpha.txt", "alpha, edited after the run");
    Write(m_folder + "/beta.txt", "a new beta");

    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    kit::MessageBoxSeam::SetNextAnswer(IDOK);  // the failure notice
    Command()->trigger();

    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(2));
    QVERIFY2(shown[1].text.startsWith(QString::fromUtf8(kSomeUndoFailed)), qPrintable(shown[1].text));
    QVERIFY2(shown[1].text.endsWith(QStringLiteral("失敗したファイル：2 件")), qPrintable(shown[1].text));

    const struct {
      const char* name;
      const char* reason;
    } stayed[] = {
        {"alpha.txt", "整理の後にファイルが変更されたため、今の場所に残しました。"},
        {"beta.txt", "元の名前が別のファイルに使われているため、今の場所に残しました。"},
    };
    for (const auto& row : stayed) {
      const int at = RowOf(row.name);
      QVERIFY2(at >= 0, row.name);
      QCOMPARE(Cell(at, 2).data().toString(), QStringLiteral("NG"));
      const QString description = AccessibleDescription(View(), at, 2);
      QVERIFY2(description.startsWith(QString::fromUtf8(row.reason)), qPrintable(description));
      QCOMPARE(ShownToolTip(View(), Cell(at, 0)), QString::fromUtf8(row.name) + "\n" + description);
    }
    QCOMPARE(Cell(RowOf("gamma.txt"), 2).data().toString(), QStringLiteral("OK"));
    QCOMPARE(ReadAll(m_folder + "/A/alpha.txt"), QByteArray("alpha, edited after the run"));
    QCOMPARE(ReadAll(m_folder + "/B/beta.txt"), QByteArray("beta.txt"));
    QCOMPARE(ReadAll(m_folder + "/beta.txt"), QByteArray("a new beta"));
    QCOMPARE(ReadAll(m_folder + "/gamma.txt"), QByteArray("gamma.txt"));
    // Told why, the rows are done with: the run is not offered again.
    ExpectCommand(false, QStringLiteral("元に戻せる整理はありません。"));
  }

  // A journal that cannot be written says why in words, as a row's reason
  // does, beside its number.
  void aJournalThatCannotBeWrittenSaysWhyInWords() {
    Write(m_root->filePath("not-a-folder"), "a file where the state folder would go");
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_root->filePath("not-a-folder/state")));
    List();
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    kit::MessageBoxSeam::SetNextAnswer(IDOK);  // the journal's notice
    m_main->SendCommand(IDOK);

    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(2));
    const QStringList lines = shown[1].text.split('\n');
    QCOMPARE(lines.size(), 3);
    // No file moves that the journal could not take back: the run does not
    // start, and the plan and Start stay for another try.
    QCOMPARE(lines[0],
             QStringLiteral("元に戻すための記録を書き込めないため、ファイルを移動しませんでした。"));
    QCOMPARE(lines[1], m_root->filePath("not-a-folder/state/zentabi/runs"));
    QCOMPARE(lines[2],
             QStringLiteral("フォルダであるはずの場所がフォルダではありません。") + ErrorNumberText(ENOTDIR));
    for (const SortedFile& file : kFiles) {
      QCOMPARE(ReadAll(m_folder + "/" + file.name), QByteArray(file.name));
      QVERIFY2(!QFile::exists(m_folder + "/" + file.indexFolder + "/" + file.name), file.name);
    }
    QVERIFY(m_main->ControlWidget(IDOK)->isEnabled());
  }

  // A line break in the folder's name would split the question's lines and
  // the tip: it shows as the log writes it, on its one line.
  void aControlByteInTheFolderShowsOnItsOneLine() {
    zentabi::JournalContents journal;
    journal.header.folder = "/home/u/two\nlines\tand a tab";
    journal.header.codePage = std::string(zentabi::ActiveCodePage().Name());
    journal.header.started = {1797344300, 0};
    journal.records.resize(1);
    journal.records[0].name = "a.txt";
    const QString shown = QStringLiteral("/home/u/two\\nlines\\tand a tab");

    const QStringList lines = UndoQuestion(journal).split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[1], QStringLiteral("フォルダ：") + shown);
    zentabi::UndoCandidate candidate;
    candidate.path = "/state/run-00000000000000000001.journal";
    candidate.contents = journal;
    candidate.remaining = 1;
    const QString tip = UndoCommandTip(candidate);
    QVERIFY2(!tip.contains('\n') && tip.contains(shown), qPrintable(tip));
    const QString refusal = UndoRefusal(candidate.path, zentabi::JournalProblem::kNone, zentabi::Status{},
                                        zentabi::Status{ENOENT}, journal);
    QVERIFY2(refusal.split('\n')[0].contains(shown), qPrintable(refusal));
  }

  // A failure only the file system can give: the row says the cause, the
  // file stays in its index folder.
  void aRefusedMoveBackSaysItsCause() {
    RunFromTheWindow();
    const zentabi::UndoCandidate candidate =
        zentabi::JournalStore(zentabi::FileServices(), zentabi::JournalFolderFromEnvironment())
            .FindUndoable();
    QCOMPARE(candidate.problem, zentabi::JournalProblem::kNone);
    QCOMPARE(zentabi::ListUndoRows(candidate.contents, *m_main), 3);
    zentabi::FaultyFileSystem faulty;
    faulty.FailWhere(
        zentabi::FsCall::kRenameAt2, [](const std::string& to) { return to == "beta.txt"; }, EACCES);
    QuietView view;

    QCOMPARE(RunUndoFromGlobals(candidate, *m_main, view, zentabi::FileServices(faulty)).failures, 1);

    const int beta = RowOf("beta.txt");
    QCOMPARE(Cell(beta, 2).data().toString(), QStringLiteral("NG"));
    QCOMPARE(AccessibleDescription(View(), beta, 2),
             QStringLiteral("ファイルを元に戻せませんでした。アクセスが拒否されました。") +
                 ErrorNumberText(EACCES));
    QCOMPARE(ReadAll(m_folder + "/B/beta.txt"), QByteArray("beta.txt"));
    QCOMPARE(ReadAll(m_folder + "/alpha.txt"), QByteArray("alpha.txt"));
  }

  // Another run holds the folder: the undo says so and does nothing, and
  // Start stays as the list left it.
  void anUndoRefusedForAHeldFolderLeavesStartAsItWas() {
    RunFromTheWindow();
    Write(m_root->filePath("note.txt"), "note");
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_root->path() + "/");
    WaitForScan(*m_main);
    QVERIFY(m_main->GetDlgItem(IDOK)->IsWindowEnabled());
    // Taken while the question stands: the offer saw the folder free.
    int held = -1;
    kit::MessageBoxSeam::SetNextAnswer([&](const kit::ShownMessageBox&) {
      held = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (held >= 0) ::flock(held, LOCK_EX | LOCK_NB);
      return IDYES;
    });
    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    Command()->trigger();
    QVERIFY(held >= 0);
    ::close(held);

    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(2));
    QVERIFY2(shown[1].text.startsWith(QString::fromUtf8(zentabi::texts::kUndoInUse)),
             qPrintable(shown[1].text));
    ExpectSorted();
    QVERIFY(m_main->GetDlgItem(IDOK)->IsWindowEnabled());
    QVERIFY(Command()->isEnabled());
  }

  // The undo takes the log options and the log's place as it starts: what
  // the globals come to hold once it has begun does not reach it.
  void theUndoTakesItsOptionsAsItStarts() {
    RunFromTheWindow();
    const QString log = m_root->filePath("Zentabi.log");
    QVERIFY(!ReadAll(log).contains(kLogPutBack));
    const zentabi::UndoCandidate candidate =
        zentabi::JournalStore(zentabi::FileServices(), zentabi::JournalFolderFromEnvironment())
            .FindUndoable();
    const std::string startDir = g_szStartDir;
    QuietView view;

    const int32_t failures =
        RunUndoFromGlobals(candidate.path, *m_main, view, zentabi::FileServices(), [&](int32_t) {
          g_bSaveLog = 0;
          g_szStartDir = m_folder.toStdString();
        }).failures;
    g_szStartDir = startDir;
    g_bSaveLog = 1;

    QCOMPARE(failures, 0);
    for (const SortedFile& file : kFiles)
      QCOMPARE(ReadAll(m_folder + "/" + file.name), QByteArray(file.name));
    QCOMPARE(ReadAll(log).count(kLogPutBack), 3);
    QVERIFY(!QFile::exists(m_folder + "/Zentabi.log"));
  }

  // Asked from the journal's two ends; damage in its middle is found by the
  // undo's worker, which takes back every row it can read and says in words
  // how many it could not.
  void aJournalDamagedInItsMiddleTakesBackTheRestAndSaysHowManyItCouldNot() {
    RunFromTheWindow();
    const QString journal = JournalPath();
    QFile file(journal);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("\nplan ") + 7;  // the first row's name
    QVERIFY(at > 7);
    bytes[at] = bytes[at] == 'x' ? 'y' : 'x';
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    kit::MessageBoxSeam::SetNextAnswer(IDOK);
    Command()->trigger();

    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(2));
    QCOMPARE(shown[0].type, unsigned(MB_YESNO | MB_DEFBUTTON2));
    QCOMPARE(shown[1].type, unsigned(MB_OK));
    QVERIFY2(shown[1].text.contains(QString::fromUtf8(zentabi::texts::kUndoUnreadable)),
             qPrintable(shown[1].text));
    QVERIFY2(shown[1].text.contains(QStringLiteral("読めなかった記録：1 件")), qPrintable(shown[1].text));
    // The first row's line was lost: its file stays sorted; the others came back.
    QCOMPARE(ReadAll(m_folder + "/" + kFiles[0].indexFolder + "/" + kFiles[0].name),
             QByteArray(kFiles[0].name));
    for (size_t i = 1; i < std::size(kFiles); ++i) {
      QCOMPARE(ReadAll(m_folder + "/" + kFiles[i].name), QByteArray(kFiles[i].name));
    }
    QCOMPARE(View()->model()->rowCount(), int(std::size(kFiles)) - 1);
  }

  void aJournalItCannotUseIsRefusedAndNothingMoves_data() {
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("why");
    // The box: a folder away is refused for now, and the run given up only
    // when the user says Yes (No the default); a damaged journal is refused
    // and never written to. Neither is given up here.
    QTest::addColumn<unsigned>("type");
    QTest::newRow("a damaged journal") << Act([](const QString&, const QString& journal) {
      QFile file(journal);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QByteArray bytes = file.readAll();
      const qsizetype at = bytes.indexOf('\n') + 5;  // inside the first record
      bytes[at] = bytes[at] == 'x' ? 'y' : 'x';
      QVERIFY(file.seek(0));
      QCOMPARE(file.write(bytes), bytes.size());
    }) << QStringLiteral("記録が壊れています。")
                                       << unsigned(MB_OK);
    QTest::newRow("its folder gone") << Act([](const QString& folder, const QString&) {
      QVERIFY(QDir().rename(folder, folder + ".moved"));
    }) << QStringLiteral("がもうありません。")
                                     << unsigned(MB_YESNO | MB_DEFBUTTON2);
    QTest::newRow("another folder at its path") << Act([](const QString& folder, const QString&) {
      QVERIFY(QDir().rename(folder, folder + ".moved"));
      QVERIFY(QDir().mkdir(folder));
    }) << QStringLiteral("整理したときのフォルダではありません")
                                                << unsigned(MB_YESNO | MB_DEFBUTTON2);
  }

  void aJournalItCannotUseIsRefusedAndNothingMoves() {
    QFETCH(Act, act);
    QFETCH(QString, why);
    QFETCH(unsigned, type);
    RunFromTheWindow();
    const QString journal = JournalPath();
    QVERIFY(!journal.isEmpty());
    act(m_folder, journal);
    if (QDir(m_folder + ".moved").exists()) m_folder += ".moved";
    const QByteArray journalBytes = ReadAll(journal);

    kit::MessageBoxSeam::SetNextAnswer(type == MB_OK ? IDOK : IDNO);
    Command()->trigger();

    const std::vector<kit::ShownMessageBox> shown = kit::MessageBoxSeam::Shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].caption, QString::fromUtf8(kCaption));
    QCOMPARE(shown[0].type, type);
    QVERIFY2(shown[0].text.contains(why), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(journal), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(QStringLiteral("ファイルは何も変更していません。")),
             qPrintable(shown[0].text));
    if (type != MB_OK) {
      QVERIFY2(shown[0].text.contains(QString::fromStdString(zentabi::GiveUpQuestionWords())),
               qPrintable(shown[0].text));
    }
    ExpectSorted();
    QCOMPARE(ReadAll(journal), journalBytes);
    QVERIFY(Command()->isEnabled());
    // The list still shows the run.
    QCOMPARE(Cell(0, 2).data().toString(), QStringLiteral("OK"));
  }

  // Given up only when the user says so: then the run stands no longer
  // before older ones, and nothing moved.
  void aRunWhoseFolderIsAwayIsGivenUpOnlyOnTheUsersYes() {
    RunFromTheWindow();
    const QString journal = JournalPath();
    QVERIFY(QDir().rename(m_folder, m_folder + ".moved"));
    m_folder += ".moved";
    const QByteArray journalBytes = ReadAll(journal);

    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    Command()->trigger();

    QCOMPARE(kit::MessageBoxSeam::Shown().size(), size_t(1));
    ExpectSorted();
    // The run's own lines as they were, and undo's that say it was given up.
    QVERIFY(ReadAll(journal).startsWith(journalBytes));
    QVERIFY(ReadAll(journal).contains("\nabandoned 2 #"));
    ExpectCommand(false, QStringLiteral("元に戻せる整理はありません。"));
  }
};

QTEST_MAIN(UndoCommandTest)
#include "UndoCommandTest.moc"
