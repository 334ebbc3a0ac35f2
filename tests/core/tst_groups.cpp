/*
 * Data-driven Qt tests that pin down how group entries are parsed and how candidates are picked
 * from them. Each test slot fetches one row from its matching _data table and compares a single
 * library call against the expected value, so each row documents one rule. The parsers turn text
 * into a 1-based start position, a group count or a normalized minute string, and a confirm step
 * validates what was typed into one of two boxes. The pickers then turn a start plus a count, or a
 * start plus a time limit, into zero-based candidate indices.
 */
#include "core/groups.h"

#include <QTest>

#include <limits>

using namespace tunvaro;

using Picks = QList<qsizetype>;
// Registers std::optional<qint64> as a metatype so it can be a QTest column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Largest qint64, used as both input and expected output to check that oversized values saturate
// rather than overflow.
constexpr qint64 Big = std::numeric_limits<qint64>::max();

} // namespace

class TestGroups : public QObject {
    Q_OBJECT

private slots:
    // A start position must be a whole number of at least 1, with surrounding blanks trimmed and
    // leading zeros ignored. Zero, signs, fractions, any letters and empty text all give no value.
    // A digit string too long for qint64 clamps to Big instead of being rejected.
    void startPosition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("start");
        QTest::newRow("1") << QStringLiteral("1") << std::optional<qint64>(1);
        QTest::newRow("leading zero") << QStringLiteral("007") << std::optional<qint64>(7);
        QTest::newRow("blanks around") << QStringLiteral(" 3 ") << std::optional<qint64>(3);
        QTest::newRow("huge") << QStringLiteral("99999999999999999999999") << std::optional<qint64>(Big);
        QTest::newRow("0") << QStringLiteral("0") << std::optional<qint64>();
        QTest::newRow("negative") << QStringLiteral("-1") << std::optional<qint64>();
        QTest::newRow("fraction") << QStringLiteral("1.5") << std::optional<qint64>();
        QTest::newRow("letters") << QStringLiteral("x") << std::optional<qint64>();
        QTest::newRow("trailing letters") << QStringLiteral("3x") << std::optional<qint64>();
        QTest::newRow("empty") << QString() << std::optional<qint64>();
    }
    void startPosition()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, start);
        QCOMPARE(ParseStartPosition(text), start);
    }

    // "all" matches in any letter case and means every candidate from start to the end, so 4
    // candidates from start 3 gives 4 - 3 + 1 = 2, and a start past the end gives 0, not a
    // negative count. A plain number is returned as typed, even above the candidate total (10 of
    // 4). Unlike start positions, blanks are not trimmed here, so "all " fails.
    void groupCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("candidates");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::newRow("all from 1") << QStringLiteral("all") << qint64(4) << qint64(1)
                                    << std::optional<qint64>(4);
        QTest::newRow("ALL from 3") << QStringLiteral("ALL") << qint64(4) << qint64(3)
                                    << std::optional<qint64>(2);
        QTest::newRow("aLl past end")
            << QStringLiteral("aLl") << qint64(4) << qint64(9) << std::optional<qint64>(0);
        QTest::newRow("10") << QStringLiteral("10") << qint64(4) << qint64(1) << std::optional<qint64>(10);
        QTest::newRow("0") << QStringLiteral("0") << qint64(4) << qint64(1) << std::optional<qint64>(0);
        QTest::newRow("all with blank")
            << QStringLiteral("all ") << qint64(4) << qint64(1) << std::optional<qint64>();
        QTest::newRow("negative") << QStringLiteral("-2") << qint64(4) << qint64(1)
                                  << std::optional<qint64>();
        QTest::newRow("words") << QStringLiteral("ten") << qint64(4) << qint64(1) << std::optional<qint64>();
    }
    void groupCount()
    {
        QFETCH(QString, text);
        QFETCH(qint64, candidates);
        QFETCH(qint64, start);
        QFETCH(std::optional<qint64>, count);
        QCOMPARE(ParseGroupCount(text, candidates, start), count);
    }

    // Unparsable or empty text becomes "0". Leading zeros and a leading blank are dropped.
    // Fractions round half to even, so 2.5 gives "2" and 1.5 gives "2". Negative values are kept.
    void normalizedMinutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("empty") << QString() << QStringLiteral("0");
        QTest::newRow("no number") << QStringLiteral("abc") << QStringLiteral("0");
        QTest::newRow("leading zeros") << QStringLiteral("007") << QStringLiteral("7");
        QTest::newRow("blank first") << QStringLiteral(" 3") << QStringLiteral("3");
        QTest::newRow("half to even") << QStringLiteral("2.5") << QStringLiteral("2");
        QTest::newRow("one and a half") << QStringLiteral("1.5") << QStringLiteral("2");
        QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("-3");
    }
    void normalizedMinutes()
    {
        QFETCH(QString, text);
        QFETCH(QString, minutes);
        QCOMPARE(NormalizedMinutes(text), minutes);
    }

    // Start is 1-based and the result is zero-based, so start 3 begins at index 2. The run stops
    // at count or at the last candidate, whichever comes first: 6 candidates from 3 with count 10
    // gives indices 2 to 5. The huge rows check that start - 1 + count does not overflow.
    void byCount_data()
    {
        QTest::addColumn<qsizetype>("candidates");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<Picks>("picked");
        QTest::newRow("all of 4") << qsizetype(4) << qint64(1) << qint64(4) << Picks { 0, 1, 2, 3 };
        QTest::newRow("10 of 4 left") << qsizetype(6) << qint64(3) << qint64(10) << Picks { 2, 3, 4, 5 };
        QTest::newRow("2 from 2") << qsizetype(6) << qint64(2) << qint64(2) << Picks { 1, 2 };
        QTest::newRow("0") << qsizetype(6) << qint64(1) << qint64(0) << Picks {};
        QTest::newRow("start past end") << qsizetype(6) << qint64(7) << qint64(3) << Picks {};
        QTest::newRow("no candidates") << qsizetype(0) << qint64(1) << qint64(10) << Picks {};
        QTest::newRow("huge count") << qsizetype(3) << qint64(2) << Big << Picks { 1, 2 };
        QTest::newRow("huge start") << qsizetype(3) << Big << Big << Picks {};
    }
    void byCount()
    {
        QFETCH(qsizetype, candidates);
        QFETCH(qint64, start);
        QFETCH(qint64, count);
        QFETCH(Picks, picked);
        QCOMPARE(PickByCount(candidates, start, count), picked);
    }

    // Seconds are summed from the start index, and picking stops once the total reaches the limit.
    // With 100 s files and a 180 limit, index 0 leaves 100 < 180 and index 1 brings 200 >= 180, so
    // two are picked, and a 200 limit also stops there. The first candidate is taken even with a
    // negative limit. Zero-second files add nothing, so 0, 0, 100 against 60 picks three.
    void byMinutes_data()
    {
        QTest::addColumn<QList<qint64>>("seconds");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<Picks>("picked");
        const QList<qint64> hundreds = { 100, 100, 100, 100 };
        QTest::newRow("3 min of 100 s files") << hundreds << qint64(1) << qint64(180) << Picks { 0, 1 };
        QTest::newRow("exactly reached") << hundreds << qint64(1) << qint64(200) << Picks { 0, 1 };
        QTest::newRow("from 3") << hundreds << qint64(3) << qint64(180) << Picks { 2, 3 };
        QTest::newRow("candidates end first") << hundreds << qint64(2) << qint64(6000) << Picks { 1, 2, 3 };
        QTest::newRow("negative limit") << hundreds << qint64(2) << qint64(-180) << Picks { 1 };
        QTest::newRow("zero seconds count nothing")
            << QList<qint64> { 0, 0, 100, 100 } << qint64(1) << qint64(60) << Picks { 0, 1, 2 };
        QTest::newRow("start past end") << hundreds << qint64(5) << qint64(60) << Picks {};
        QTest::newRow("huge start") << hundreds << Big << qint64(60) << Picks {};
    }
    void byMinutes()
    {
        QFETCH(QList<qint64>, seconds);
        QFETCH(qint64, start);
        QFETCH(qint64, limit);
        QFETCH(Picks, picked);
        Picks asked;
        // The callback records every index whose duration is requested. Comparing that record with
        // the expected picks checks that durations are fetched in order, only for picked
        // candidates, with no look-ahead past the stopping point.
        const Picks got = PickByMinutes(seconds.size(), start, limit, [&](qsizetype i) {
            asked.append(i);
            return seconds.at(i);
        });
        QCOMPARE(got, picked);
        QCOMPARE(asked, picked);
    }

    // Empty text is replaced by "10" in either box. Otherwise the text is returned unchanged,
    // leading zeros included, and only accepted or rejected. Only ASCII digits pass, so blanks,
    // decimal points, either sign and non-ASCII digits are refused. The count box also accepts
    // "all" in any case, but the minutes box does not.
    void enter_data()
    {
        QTest::addColumn<bool>("minutes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("count empty") << false << QString() << QStringLiteral("10") << true;
        QTest::newRow("minutes empty") << true << QString() << QStringLiteral("10") << true;
        QTest::newRow("count digits") << false << QStringLiteral("25") << QStringLiteral("25") << true;
        QTest::newRow("count ALL") << false << QStringLiteral("ALL") << QStringLiteral("ALL") << true;
        QTest::newRow("count aLL") << false << QStringLiteral("aLL") << QStringLiteral("aLL") << true;
        QTest::newRow("minutes all") << true << QStringLiteral("all") << QStringLiteral("all") << false;
        QTest::newRow("minutes digits") << true << QStringLiteral("045") << QStringLiteral("045") << true;
        QTest::newRow("leading blank") << true << QStringLiteral(" 5") << QStringLiteral(" 5") << false;
        QTest::newRow("count leading blank")
            << false << QStringLiteral(" 5") << QStringLiteral(" 5") << false;
        QTest::newRow("decimal") << true << QStringLiteral("1.5") << QStringLiteral("1.5") << false;
        QTest::newRow("sign") << false << QStringLiteral("-3") << QStringLiteral("-3") << false;
        QTest::newRow("plus") << true << QStringLiteral("+3") << QStringLiteral("+3") << false;
        QTest::newRow("arabic digits")
            << false << QStringLiteral("\u0663") << QStringLiteral("\u0663") << false;
    }
    void enter()
    {
        QFETCH(bool, minutes);
        QFETCH(QString, text);
        QFETCH(QString, after);
        QFETCH(bool, accepted);
        // The minutes flag picks which box's rules apply.
        const GroupEntry entry = ConfirmGroupEntry(minutes ? GroupBox::Minutes : GroupBox::Count, text);
        QCOMPARE(entry.text, after);
        QCOMPARE(entry.accepted, accepted);
    }
};

// Runs the tests without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestGroups)
#include "tst_groups.moc"
