/*
 * Checks that durationText and ParseDurationText agree for a set of durations in seconds. Each
 * duration must give the expected text, and reading that text back must return the same number of
 * seconds.
 */
#include "core/durationtext.h"
#include "core/durationformat.h"

#include <QTest>

using namespace tunvaro;

class TestDurationFormat : public QObject {
    Q_OBJECT

private slots:
    // Minutes and seconds take two digits and hours take as many as needed, e.g. 205 s is 3 min 25
    // s, written "0.03.25", and 360000 s is "100.00.00".
    void text_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0.00.00");
        QTest::newRow("seconds only") << qint64(42) << QStringLiteral("0.00.42");
        QTest::newRow("last second of a minute") << qint64(59) << QStringLiteral("0.00.59");
        QTest::newRow("one minute") << qint64(60) << QStringLiteral("0.01.00");
        QTest::newRow("minutes and seconds") << qint64(205) << QStringLiteral("0.03.25");
        QTest::newRow("last second of an hour") << qint64(3599) << QStringLiteral("0.59.59");
        QTest::newRow("one hour") << qint64(3600) << QStringLiteral("1.00.00");
        QTest::newRow("hours") << qint64(3723) << QStringLiteral("1.02.03");
        QTest::newRow("hundred hours") << qint64(360000) << QStringLiteral("100.00.00");
    }
    // The player reads these texts back into seconds, so both directions
    // must agree.
    void text()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(durationText(seconds), text);
        // Only the seconds field of the parse result is checked.
        QCOMPARE(ParseDurationText(text).seconds, seconds);
    }
};

QTEST_GUILESS_MAIN(TestDurationFormat)
#include "tst_durationformat.moc"
