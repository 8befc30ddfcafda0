// Where F1 finds the help file, with real files: beside the program (the
// build tree) first, then among an installed program's documents, and the
// first place when neither holds it (the message names that place).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "HelpFile.h"

class HelpFileTest : public QObject {
  Q_OBJECT

 private slots:
  void theFirstPlaceHoldingTheFileWins_data() {
    QTest::addColumn<QStringList>("files");  // made under the temporary folder
    QTest::addColumn<QString>("found");
    const QString built = "bin/Zentabi.html";
    const QString installed = "share/doc/zentabi/Zentabi.html";
    QTest::newRow("build tree") << QStringList{built} << built;
    QTest::newRow("installed") << QStringList{installed} << installed;
    QTest::newRow("both: beside the program first") << QStringList{installed, built} << built;
    QTest::newRow("none: the first place") << QStringList{} << built;
    QTest::newRow("a folder of that name is no file")
        << QStringList{"bin/Zentabi.html/", installed} << installed;
    QTest::newRow("documents named as the program is")
        << QStringList{"share/doc/Zentabi/Zentabi.html"} << built;
  }

  void theFirstPlaceHoldingTheFileWins() {
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir folder(root.path());
    QVERIFY(folder.mkpath("bin"));
    for (const QString& file : files) {
      QVERIFY(folder.mkpath(file.endsWith('/') ? file : QFileInfo(file).path()));
      if (file.endsWith('/')) continue;
      QFile help(folder.filePath(file));
      QVERIFY(help.open(QIODevice::WriteOnly));
    }
    QCOMPARE(kit::FindHelpFile(folder.filePath("bin"), "Zentabi"), folder.filePath(found));
  }
};

QTEST_MAIN(HelpFileTest)
#include "HelpFileTest.moc"
