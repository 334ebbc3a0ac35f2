/*
 * Checks the text helpers: number formatting, lenient number parsing, half-to-even rounding,
 * milliseconds to seconds, the minutes-and-seconds caption, and the "NN-name" entry text. Each
 * check compares a helper's output with a literal expected string or number.
 */
#include "core/entries.h"
#include "core/textconv.h"

#include <QTest>

using namespace tunvaro;

class TestTextConv : public QObject {
    Q_OBJECT

private slots:
    void numbers_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("spaced");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0") << QStringLiteral(" 0");
        QTest::newRow("seven") << qint64(7) << QStringLiteral("7") << QStringLiteral(" 7");
        // SpacedNumber gives non-negative numbers a leading space where a sign would go. A
        // negative number puts its '-' there instead, so -3 has no space.
        QTest::newRow("negative") << qint64(-3) << QStringLiteral("-3") << QStringLiteral("-3");
        QTest::newRow("volume") << qint64(1000) << QStringLiteral("1000") << QStringLiteral(" 1000");
        QTest::newRow("jump") << qint64(180000) << QStringLiteral("180000") << QStringLiteral(" 180000");
    }
    void numbers()
    {
        QFETCH(qint64, n);
        QFETCH(QString, plain);
        QFETCH(QString, spaced);
        QCOMPARE(PlainNumber(n), plain);
        QCOMPARE(SpacedNumber(n), spaced);
    }

    void numberOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("leading zero") << QStringLiteral("01") << 1.0;
        QTest::newRow("empty") << QString() << 0.0;
        // NumberOf reads the longest leading number: blanks are skipped and reading stops at the
        // first character that cannot continue it, so " 7x" gives 7.
        QTest::newRow("blanks then junk") << QStringLiteral(" 7x") << 7.0;
        QTest::newRow("negative fraction") << QStringLiteral("-3.5") << -3.5;
        QTest::newRow("second point stops") << QStringLiteral("1.2.3") << 1.2;
        QTest::newRow("letters first") << QStringLiteral("x7") << 0.0;
        // If no digit is read, the result is 0, as with "-", "." and "x7".
        QTest::newRow("sign alone") << QStringLiteral("-") << 0.0;
        QTest::newRow("point alone") << QStringLiteral(".") << 0.0;
        // Reading stops at the first ':', so "00:03:25" gives 0, not a count of seconds.
        QTest::newRow("colon time") << QStringLiteral("00:03:25") << 0.0;
        QTest::newRow("milliseconds") << QStringLiteral("187500") << 187500.0;
        QTest::newRow("leading point") << QStringLiteral(".5") << 0.5;
    }
    void numberOf()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(NumberOf(text), value);
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        // A tie goes to the even neighbour: 0.5→0, 1.5→2, 2.5→2, 3.5→4 and -2.5→-2. Other values
        // round to the nearest integer.
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("3.5") << 3.5 << 4;
        QTest::newRow("2.4") << 2.4 << 2;
        QTest::newRow("2.6") << 2.6 << 3;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("-0.6") << -0.6 << -1;
        // 1e12 does not fit in an int, so it is clamped to the int maximum.
        QTest::newRow("huge") << 1e12 << 2147483647;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(RoundHalfEven(value), rounded);
    }

    void milliseconds()
    {
        // 187500 ms is 187.5 s, which rounds to the even 188. 186500 ms is 186.5 s, which rounds
        // to 186. Empty text parses as 0 and gives 0 seconds.
        QCOMPARE(MillisecondsToSeconds(187500), 188);
        QCOMPARE(MillisecondsToSeconds(186500), 186);
        QCOMPARE(MillisecondsToSeconds(NumberOf(QString())), 0);
    }

    void timeCaption_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("caption");
        // The caption is a space, the minutes unpadded, an apostrophe, a space, the seconds as two
        // digits and a double quote.
        QTest::newRow("one second") << qint64(1) << QStringLiteral(" 0' 01\"");
        QTest::newRow("754") << qint64(754) << QStringLiteral(" 12' 34\"");
        QTest::newRow("187") << qint64(187) << QStringLiteral(" 3' 07\"");
        QTest::newRow("zero") << qint64(0) << QStringLiteral(" 0' 00\"");
        // Minutes do not wrap at the hour: 3723 s is 62 minutes and 3 seconds.
        QTest::newRow("hour") << qint64(3723) << QStringLiteral(" 62' 03\"");
    }
    void timeCaption()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, caption);
        QCOMPARE(TimeCaption(seconds), caption);
    }

    void entries()
    {
        const QString entry = QStringLiteral("07-Take Five.mp3");
        // Entry text is the folder number, a '-' and the name. The tag "07" gives the number 7.
        QCOMPARE(EntryFolderTag(entry), QStringLiteral("07"));
        QCOMPARE(EntryFolderNumber(entry), 7);
        QCOMPARE(EntryName(entry), QStringLiteral("Take Five.mp3"));
        QCOMPARE(TextOfEntry(Entry { 7, QStringLiteral("Take Five.mp3") }), entry);
        // The folder number is padded to two digits (7 gives "07"), while 131 keeps all three.
        QCOMPARE(TextOfEntry(Entry { 131, QStringLiteral("06.mp3") }), QStringLiteral("131-06.mp3"));
        QCOMPARE(FolderNumberText(98), QStringLiteral("98"));
        // Text without a '-' after the tag gives an empty name.
        QCOMPARE(EntryName(QStringLiteral("07")), QString());
    }
};

QTEST_APPLESS_MAIN(TestTextConv)
#include "tst_textconv.moc"
