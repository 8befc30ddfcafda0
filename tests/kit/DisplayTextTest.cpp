// The bytes of an edited folder text: parts the edit did not touch keep the
// bytes they stood for, in both code pages, even where their text would
// give back other bytes or none; the edited part comes from the text.
#include <QTest>
#include <memory>

#include "DisplayText.h"
#include "naming/CodePage.h"

namespace {

void UseCodePage(const zentabi::CodePage& codePage) {
  kit::SetDisplayCodec(
      [&codePage](std::string_view bytes) { return QString::fromStdString(codePage.ToUtf8(bytes)); },
      [&codePage](const QString& text) { return codePage.FromUtf8(text.toStdString()); });
}

}  // namespace

class DisplayTextTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<zentabi::CodePage> m_932 = zentabi::MakeCodePage932();
  std::unique_ptr<zentabi::CodePage> m_utf8 = zentabi::MakeCodePageUtf8();

 private slots:
  void anEditKeepsTheBytesOfWhatItLeaves_data() {
    QTest::addColumn<bool>("in932");
    QTest::addColumn<QByteArray>("oldBytes");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QByteArray>("newBytes");
    // 纊 is 0xED40 here, but its text gives 0xFA5C; ≒ 0x8790 gives 0x81E0.
    QTest::newRow("932, unchanged") << true << QByteArray("/\xED\x40/") << "/纊/" << QByteArray("/\xED\x40/");
    QTest::newRow("932, typed after")
        << true << QByteArray("/\xED\x40/") << "/纊/sub/" << QByteArray("/\xED\x40/sub/");
    QTest::newRow("932, typed before")
        << true << QByteArray("\xED\x40\x87\x90/") << "a/纊≒/" << QByteArray("a/\xED\x40\x87\x90/");
    QTest::newRow("932, typed between")
        << true << QByteArray("\xED\x40\x87\x90") << "纊x≒" << QByteArray("\xED\x40x\x87\x90");
    QTest::newRow("932, last character taken away")
        << true << QByteArray("\xED\x40\x87\x90") << "纊" << QByteArray("\xED\x40");
    QTest::newRow("932, typed duplicate comes from its text")
        << true << QByteArray("\xED\x40") << "纊纊" << QByteArray("\xED\x40\xFA\x5C");
    QTest::newRow("932, replaced whole") << true << QByteArray("\xED\x40") << "/tmp/" << QByteArray("/tmp/");
    // Each stray byte shows as one replacement character.
    QTest::newRow("UTF-8, typed after")
        << false << QByteArray("/\x82\xA0") << "/\uFFFD\uFFFD/" << QByteArray("/\x82\xA0/");
    QTest::newRow("UTF-8, one replacement taken away")
        << false << QByteArray("/\x82\xA0/") << "/\uFFFD/" << QByteArray("/\x82/");
  }

  void anEditKeepsTheBytesOfWhatItLeaves() {
    QFETCH(bool, in932);
    QFETCH(QByteArray, oldBytes);
    QFETCH(QString, newText);
    QFETCH(QByteArray, newBytes);
    UseCodePage(in932 ? *m_932 : *m_utf8);
    const std::string old = oldBytes.toStdString();
    QCOMPARE(kit::BytesOfEditedText(old, kit::DisplayText(old), newText), newBytes.toStdString());
  }

  // A lone lead byte kept before a typed byte would make one character of
  // the two and show other text: then the whole text is taken anew.
  void keptBytesNeverJoinTypedOnes() {
    UseCodePage(*m_932);
    const std::string old = "a\x81";
    const QString oldText = kit::DisplayText(old);
    QCOMPARE(oldText, QStringLiteral("a\uFFFD"));
    // 0x81 0x40 would be the ideographic space; the replacement character
    // has no bytes in 932 and is taken as "?".
    QCOMPARE(kit::BytesOfEditedText(old, oldText, oldText + "@"), std::string("a?@"));
  }
};

QTEST_MAIN(DisplayTextTest)
#include "DisplayTextTest.moc"
