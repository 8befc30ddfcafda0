// The main window in the index styles: a change of style in the settings
// window lists the folder again in it; the reading styles add the column
// 「読み」 beside the name, for the eye and for screen readers, and the
// design's style shows the list exactly as before. A run from the window
// records its style, and its undo brings every file back.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "CSettingsDlg.h"
#include "CSorterDlg.h"
#include "DisplayCodePage.h"
#include "ListCellProbe.h"
#include "MessageBox.h"
#include "Resource.h"
#include "ScanWait.h"
#include "SharedState.h"
#include "ShellOpen.h"
#include "WidgetTestSupport.h"
#include "naming/CodePage.h"
#include "naming/ReadingDictionary.h"
#include "plan/PlanList.h"

namespace {

using zentabi::testing::RecordKitSeams;
using zentabi::testing::ReleaseKitSeams;
using zentabi::testing::Write;

using zentabi::IndexStyle;

// A name, its index folder and reading in the row and kana styles, and its
// index folder in the design's style.
struct NameAndIndexFolders {
  const char* name;
  const char* row;
  const char* kana;
  const char* reading;
  const char* firstCharacter;
};
constexpr NameAndIndexFolders kFiles[] = {
    {"がっこう.txt", "か行", "か", "が", "が"}, {"アイウ.txt", "あ行", "あ", "ア", "ア"},
    {"ｻｼｽ.txt", "さ行", "さ", "ｻ", "ｻｼ"},       {"【メモ】ゆめ.txt", "ま行", "め", "メ", "【"},
    {"apple.txt", "A", "A", "a", "A"},
};
// Read through the dictionary.
constexpr NameAndIndexFolders kKanji{"東京.txt", "た行", "と", "トウキョウ", "東"};

const QStringList kDesignHeadings{"ファイル名", "作成するフォルダ", "結果"};
constexpr int kDesignWidths[] = {130, 110, 130};

// Each file holds its own path, so that no two are alike.
void WriteOwnPath(const QString& path) {
  Write(path, QFile::encodeName(path));
}

}  // namespace

class IndexStyleWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_folder;
  std::unique_ptr<CSorterDlg> m_main;

  QTableView* View() const { return qobject_cast<QTableView*>(m_main->ControlWidget(IDC_FILE_LIST)); }
  QString Text(int row, int column) const {
    QCoreApplication::processEvents();
    return View()->model()->index(row, column).data().toString();
  }
  int RowOf(const QString& name) const {
    QCoreApplication::processEvents();
    for (int row = 0; row < View()->model()->rowCount(); ++row)
      if (Text(row, zentabi::kColumnName) == name) return row;
    return -1;
  }
  bool StartEnabled() const { return m_main->GetDlgItem(IDOK)->IsWindowEnabled(); }

  // Chooses style in the settings window, then confirms it with OK or leaves with Cancel.
  void ChooseInSettings(int styleButton, int closeWith = IDOK) {
    QTimer::singleShot(0, this, [styleButton, closeWith] {
      auto* settings = dynamic_cast<CSettingsDlg*>(QApplication::activeModalWidget());
      QVERIFY(settings != nullptr);
      QTest::mouseClick(settings->ControlWidget(styleButton), Qt::LeftButton, {}, QPoint(5, 5));
      QTest::mouseClick(settings->ControlWidget(closeWith), Qt::LeftButton);
    });
    m_main->SendCommand(IDM_SETTINGS);
  }

  // Every cell of every row as the list shows it.
  QStringList Shown() const {
    QCoreApplication::processEvents();
    QStringList cells;
    const QAbstractItemModel* model = View()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      for (int column = 0; column < model->columnCount(); ++column) cells << Text(row, column);
    return cells;
  }

  void ExpectDesignColumns() {
    QCOMPARE(View()->model()->columnCount(), 3);
    QHeaderView* header = View()->horizontalHeader();
    for (int column = 0; column < 3; ++column) {
      QCOMPARE(View()->model()->headerData(column, Qt::Horizontal).toString(), kDesignHeadings[column]);
      QCOMPARE(header->sectionSize(column), kDesignWidths[column]);
      QCOMPARE(header->visualIndex(column), column);
    }
    QCOMPARE(m_main->ReadCell(0, zentabi::kColumnReading), std::string());
  }

  // The design's columns where they were, 「読み」 shown beside the name.
  void ExpectReadingColumn() {
    QCOMPARE(View()->model()->columnCount(), 4);
    QHeaderView* header = View()->horizontalHeader();
    for (int column = 0; column < 3; ++column) {
      QCOMPARE(View()->model()->headerData(column, Qt::Horizontal).toString(), kDesignHeadings[column]);
      QCOMPARE(header->sectionSize(column), kDesignWidths[column]);
    }
    QCOMPARE(View()->model()->headerData(zentabi::kColumnReading, Qt::Horizontal).toString(),
             QStringLiteral("読み"));
    QCOMPARE(header->visualIndex(zentabi::kColumnName), 0);
    QCOMPARE(header->visualIndex(zentabi::kColumnReading), 1);
    QCOMPARE(header->visualIndex(zentabi::kColumnIndexFolder), 2);
    QVERIFY(header->sectionSize(zentabi::kColumnReading) > 0);
  }

  void ExpectRows(const char* NameAndIndexFolders::*folder, bool withReading) {
    QCOMPARE(View()->model()->rowCount(), int(std::size(kFiles)) + 1);
    std::vector<NameAndIndexFolders> files(std::begin(kFiles), std::end(kFiles));
    files.push_back(kKanji);
    for (const NameAndIndexFolders& file : files) {
      const int row = RowOf(QString::fromUtf8(file.name));
      QVERIFY2(row >= 0, file.name);
      QCOMPARE(Text(row, zentabi::kColumnIndexFolder), QString::fromUtf8(file.*folder));
      if (withReading) QCOMPARE(Text(row, zentabi::kColumnReading), QString::fromUtf8(file.reading));
    }
  }

 private slots:
  void initTestCase() { UseActiveCodePageForDisplay(); }

  void init() {
    RecordKitSeams();
    g_nMoveMethod = 0;
    g_indexStyle = zentabi::kDefaultIndexStyle;
    g_strFolder.clear();
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_root->filePath("state")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root->filePath("data")));
    m_folder = m_root->filePath("names");
    QVERIFY(QDir().mkpath(m_folder));
    for (const NameAndIndexFolders& file : kFiles)
      WriteOwnPath(m_folder + "/" + QString::fromUtf8(file.name));
    WriteOwnPath(m_folder + "/" + QString::fromUtf8(kKanji.name));
    m_main = std::make_unique<CSorterDlg>();
    QVERIFY(m_main->Create());
    g_szStartDir = m_root->path().toStdString();
  }

  void cleanup() {
    m_main.reset();
    m_root.reset();
    ReleaseKitSeams();
    g_indexStyle = zentabi::kDefaultIndexStyle;
    zentabi::SelectActiveCodePage("UTF-8");
  }

  void aChangeOfStyleListsTheFolderAgainInIt() {
    QVERIFY2(zentabi::SystemReadingDictionary() != nullptr, "the dictionary is part of the set-up");
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    ExpectDesignColumns();
    ExpectRows(&NameAndIndexFolders::firstCharacter, false);
    const QStringList design = Shown();

    ChooseInSettings(IDC_INDEX_ROW);
    QCOMPARE(g_indexStyle, IndexStyle::kSyllabaryRow);
    QVERIFY(m_main->IsScanning());
    QVERIFY(!StartEnabled());  // until the new plan is there
    WaitForScan(*m_main);
    QVERIFY(StartEnabled());
    ExpectReadingColumn();
    ExpectRows(&NameAndIndexFolders::row, true);
    QCOMPARE(g_nFileCount, int(std::size(kFiles)) + 1);

    ChooseInSettings(IDC_INDEX_KANA);
    WaitForScan(*m_main);
    ExpectReadingColumn();
    ExpectRows(&NameAndIndexFolders::kana, true);

    // Cancel, or OK on the style already held: nothing is listed again.
    ChooseInSettings(IDC_INDEX_FIRST_CHAR, IDCANCEL);
    QVERIFY(!m_main->IsScanning());
    ChooseInSettings(IDC_INDEX_KANA);
    QVERIFY(!m_main->IsScanning());

    // Back to the design's style: the list exactly as it was.
    ChooseInSettings(IDC_INDEX_FIRST_CHAR);
    WaitForScan(*m_main);
    ExpectDesignColumns();
    QCOMPARE(Shown(), design);
  }

  // Without a folder listed the columns follow the style at once.
  void anEmptyListTakesTheStylesColumns() {
    ChooseInSettings(IDC_INDEX_ROW);
    QVERIFY(!m_main->IsScanning());
    ExpectReadingColumn();
    QCOMPARE(View()->model()->rowCount(), 0);
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    ExpectRows(&NameAndIndexFolders::row, true);
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder);
    ChooseInSettings(IDC_INDEX_FIRST_CHAR);
    ExpectDesignColumns();
  }

  // Screen readers hear the heading and each reading, and a marked row's
  // reading says what the other cells of the row say.
  void screenReadersReadTheReadingColumn() {
    QVERIFY(QDir(m_folder).mkpath(QStringLiteral("か行")));
    WriteOwnPath(m_folder + "/か行/がっこう.txt");  // the move will fail: the row is marked
    ChooseInSettings(IDC_INDEX_ROW);
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(View());
    QVERIFY(list != nullptr && list->tableInterface() != nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    // The reading's, and the clash's of the marked row.
    QCOMPARE(table->columnCount(), 5);
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(View()->horizontalHeader());
    bool heard = false;
    for (int i = 0; heading != nullptr && i < heading->childCount(); ++i)
      heard = heard || heading->child(i)->text(QAccessible::Name) == QStringLiteral("読み");
    QVERIFY(heard || table->columnDescription(zentabi::kColumnReading) == QStringLiteral("読み"));
    QCOMPARE(table->columnDescription(zentabi::kColumnReading), QStringLiteral("読み"));

    const int marked = RowOf(QStringLiteral("がっこう.txt"));
    const int plain = RowOf(QStringLiteral("アイウ.txt"));
    QCOMPARE(table->cellAt(marked, zentabi::kColumnReading)->text(QAccessible::Name), QStringLiteral("が"));
    QCOMPARE(table->cellAt(plain, zentabi::kColumnReading)->text(QAccessible::Name), QStringLiteral("ア"));
    const QString said = AccessibleDescription(View(), marked, zentabi::kColumnName);
    QVERIFY(!said.isEmpty());
    QCOMPARE(AccessibleDescription(View(), marked, zentabi::kColumnReading), said);
    QCOMPARE(AccessibleDescription(View(), plain, zentabi::kColumnReading),
             AccessibleDescription(View(), plain, zentabi::kColumnName));
  }

  // Under Shift-JIS the reading and the folder are the code page's bytes,
  // shown through it like the names.
  void readingsAreShownThroughCodePage932() {
    zentabi::SelectActiveCodePage("CP932");
    const QString folder = m_root->filePath("sjis");
    QVERIFY(QDir().mkpath(folder));
    const std::string base = folder.toStdString() + "/";  // ASCII, the same in both code pages
    for (const char* name : {"\x93\x8C\x8B\x9E.txt", "\x82\xAA\x82\xC1\x82\xB1\x82\xA4.txt"}) {
      const std::string path = base + name;
      FILE* made = std::fopen(path.c_str(), "w");
      QVERIFY(made != nullptr);
      std::fclose(made);
    }
    ChooseInSettings(IDC_INDEX_ROW);
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, folder + "/");
    WaitForScan(*m_main);
    const int tokyo = RowOf(QStringLiteral("東京.txt"));
    QVERIFY(tokyo >= 0);
    QCOMPARE(m_main->ReadCell(tokyo, zentabi::kColumnReading),
             std::string("\x83\x67\x83\x45\x83\x4C\x83\x87\x83\x45"));
    QCOMPARE(m_main->ReadCell(tokyo, zentabi::kColumnIndexFolder), std::string("\x82\xBD\x8D\x73"));
    QCOMPARE(Text(tokyo, zentabi::kColumnReading), QStringLiteral("トウキョウ"));
    QCOMPARE(Text(tokyo, zentabi::kColumnIndexFolder), QStringLiteral("た行"));
    const int school = RowOf(QStringLiteral("がっこう.txt"));
    QCOMPARE(Text(school, zentabi::kColumnReading), QStringLiteral("が"));
    QCOMPARE(Text(school, zentabi::kColumnIndexFolder), QStringLiteral("か行"));
  }

  // The run takes the style it was listed in; its journal says so, and the
  // undo, chosen whatever the style is now, puts every file back.
  void aRunInRowStyleIsJournaledAndUndone() {
    ChooseInSettings(IDC_INDEX_ROW);
    m_main->SetDlgItemText(IDC_FOLDER_EDIT, m_folder + "/");
    WaitForScan(*m_main);
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    m_main->SendCommand(IDOK);
    kit::MessageBoxSeam::Reset();
    std::vector<NameAndIndexFolders> files(std::begin(kFiles), std::end(kFiles));
    files.push_back(kKanji);
    for (const NameAndIndexFolders& file : files) {
      const QString name = QString::fromUtf8(file.name);
      QVERIFY2(QFile::exists(m_folder + "/" + QString::fromUtf8(file.row) + "/" + name), file.name);
      QVERIFY2(!QFile::exists(m_folder + "/" + name), file.name);
    }
    // The list keeps the plan's readings beside the results.
    ExpectReadingColumn();
    QVERIFY(!Text(RowOf(QStringLiteral("東京.txt")), zentabi::kColumnResult).isEmpty());

    const QDir runs(m_root->filePath("state/zentabi/runs"));
    const QStringList journals = runs.entryList(QDir::Files);
    QCOMPARE(journals.size(), 1);
    QFile journal(runs.filePath(journals[0]));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    journal.readLine();
    const QList<QByteArray> header = journal.readLine().trimmed().split(' ');
    QCOMPARE(header.value(0), QByteArray("header"));
    QVERIFY2(header.contains("row"), journal.fileName().toUtf8());
    journal.close();

    ChooseInSettings(IDC_INDEX_KANA);
    kit::MessageBoxSeam::SetNextAnswer(IDYES);
    m_main->FindMenuCommand(IDM_UNDO)->trigger();
    kit::MessageBoxSeam::Reset();
    for (const NameAndIndexFolders& file : files) {
      const QString name = QString::fromUtf8(file.name);
      QVERIFY2(QFile::exists(m_folder + "/" + name), file.name);
      QVERIFY2(!QDir(m_folder).exists(QString::fromUtf8(file.row)), file.row);
    }
    // A journal keeps no readings: the undo is shown in the design's columns.
    ExpectDesignColumns();
    QCOMPARE(View()->model()->rowCount(), int(files.size()));
  }
};

QTEST_MAIN(IndexStyleWindowTest)
#include "IndexStyleWindowTest.moc"
