/*
 * Checks textFromEightBit with QtTest rows, each pairing raw bytes with the QString they must
 * become. The rows cover empty input, ASCII, valid UTF-8, Latin-1 letters and Windows-1252
 * punctuation. They also cover bytes Windows-1252 leaves undefined, which keep their own code
 * points, and cut-short UTF-8, after which all the input reads as Windows-1252.
 */
#include "core/eightbittext.h"

#include <QTest>

using namespace tunvaro;

class TestEightBitText : public QObject {
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("ASCII") << QByteArrayLiteral("Take Five") << QStringLiteral("Take Five");
        QTest::newRow("UTF-8") << QByteArrayLiteral("Zo\xC3\xAB \xE2\x80\x93 \xF0\x9F\x8E\xB7")
                               << QStringLiteral(u"Zoë – 🎷");
        QTest::newRow("Latin-1 letters")
            << QByteArrayLiteral("Caf\xE9 Bj\xF6rk") << QStringLiteral(u"Café Björk");
        QTest::newRow("Windows-1252 punctuation")
            << QByteArrayLiteral("\x93Hi\x94 \x80\x35 \x8C\x9C \x85") << QStringLiteral(u"“Hi” €5 Œœ …");
        // Bytes with no Windows-1252 meaning become the code point of the same number, not a
        // replacement character.
        QTest::newRow("undefined bytes keep their numbers")
            << QByteArrayLiteral("\x81\x8D\x8F\x90\x9D") << QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D");
        // One incomplete sequence sends the whole input down the Windows-1252 path.
        QTest::newRow("UTF-8 cut short reads as Windows-1252")
            << QByteArrayLiteral("Zo\xC3") << QStringLiteral(u"ZoÃ");
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(textFromEightBit(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestEightBitText)
#include "tst_eightbittext.moc"
