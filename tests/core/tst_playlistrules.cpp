/*
 * Checks the playlist rules that hold no state of their own beyond PlaylistTotal. A PlaylistTotal
 * takes each entry's missing flag and listed seconds, and TotalTimeCaption formats its sum and its
 * no-duration mark. ListedSecondsOf is held against ParseDurationText. MoveButtonsFor, MoveUp,
 * MoveDown and DeleteSelected are each given indexes and return what to enable, move or remove and
 * where the current entry ends up. Each check is a data-driven QTest slot whose _data method fills
 * the rows that the slot of the same name fetches.
 */
#include "core/durationtext.h"
#include "core/playlistrules.h"

#include <QTest>

#include <limits>

using namespace tunvaro;

namespace {

// One looked-up entry: its file missing or not, and its listed seconds.
struct Looked {
    // Set when the entry's file is missing. Such an entry adds no seconds and sets no mark.
    bool missing;
    // The listed length. A value of 0 means none is listed.
    qint32 seconds;
};

} // namespace

// Lets QList<Looked> be a QTest column type.
Q_DECLARE_METATYPE(QList<Looked>)

class TestPlaylistRules : public QObject {
    Q_OBJECT

private slots:
    void total_data()
    {
        QTest::addColumn<QList<Looked>>("entries");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("counted");
        // The caption shows whole minutes with no hours, then seconds without padding, and adds
        // "+x" once some present entry has no length.
        QTest::newRow("empty") << QList<Looked> {} << QStringLiteral("Tot.Time=  0' 0\"") << QList<int> {};
        // A present entry with no listed length is counted as 180 seconds and sets the mark.
        QTest::newRow("no duration") << QList<Looked> { { false, 0 } }
                                     << QStringLiteral("Tot.Time=  3' 0\"+x") << QList<int> { 180 };
        // 3600 + 125 = 3725 seconds, which shows as 62' 5".
        QTest::newRow("62 minutes 5 seconds, no hours, no padding") << QList<Looked> { { false, 3600 },
            { false, 125 } } << QStringLiteral("Tot.Time=  62' 5\"") << QList<int> { 3600, 125 };
        QTest::newRow("missing adds nothing and no mark")
            << QList<Looked> { { false, 205 }, { true, 0 } } << QStringLiteral("Tot.Time=  3' 25\"")
            << QList<int> { 205, 0 };
        // A later entry never clears the mark: 180 + 0 + 60 = 240 seconds, which is 4' 0".
        QTest::newRow("mark stays once set")
            << QList<Looked> { { false, 0 }, { true, 0 }, { false, 60 } }
            << QStringLiteral("Tot.Time=  4' 0\"+x") << QList<int> { 180, 0, 60 };
        QTest::newRow("only missing") << QList<Looked> { { true, 0 }, { true, 0 } }
                                      << QStringLiteral("Tot.Time=  0' 0\"") << QList<int> { 0, 0 };
    }
    void total()
    {
        QFETCH(QList<Looked>, entries);
        QFETCH(QString, caption);
        QFETCH(QList<int>, counted);
        PlaylistTotal total;
        QList<int> each;
        for (const Looked &e : entries)
            each.append(total.add(e.missing, e.seconds));
        QCOMPARE(each, counted);
        QCOMPARE(TotalTimeCaption(total.seconds(), total.noDuration()), caption);
    }

    // The in-place reading must agree with the general one for every text.
    void listedSeconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        // The text is hours.minutes.seconds with dots, and hours fold into minutes: "1.02.03" is
        // 3600 + 120 + 3 = 3723.
        QTest::newRow("usual") << QStringLiteral("0.03.25") << 205;
        QTest::newRow("two-digit hours") << QStringLiteral("00.03.25") << 205;
        QTest::newRow("hours fold into minutes") << QStringLiteral("1.02.03") << 3723;
        // 12345 * 3600 + 59 * 60 + 59 = 44445599.
        QTest::newRow("five-digit hours") << QStringLiteral("12345.59.59") << 44445599;
        QTest::newRow("six-digit hours") << QStringLiteral("123456.00.00") << 444441600;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("seconds only") << QStringLiteral("0.00.42") << 42;
        // Colons are not read as separators, so the result is 0.
        QTest::newRow("colons") << QStringLiteral("00:03:25") << 0;
        QTest::newRow("one-digit minutes") << QStringLiteral("0.3.25") << 205;
        // Minutes and seconds are not range-checked: 99 * 60 + 99 = 6039.
        QTest::newRow("minutes past 59") << QStringLiteral("0.99.99") << 6039;
        QTest::newRow("trailing letter") << QStringLiteral("1.02.03x") << 3723;
        // "-1" does not count as hours, yet minutes and seconds still do: 2 * 60 + 3 = 123.
        QTest::newRow("negative hours") << QStringLiteral("-1.02.03") << 123;
        QTest::newRow("leading blank") << QStringLiteral(" 1.02.03") << 3723;
        // A non-ASCII digit in the minutes field leaves only the 25 seconds.
        QTest::newRow("non-ASCII digit") << QStringLiteral("0.0\u0663.25") << 25;
    }
    void listedSeconds()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        // Both readings must agree row by row before either is held to the expected value.
        QCOMPARE(ListedSecondsOf(text), ParseDurationText(text).seconds);
        QCOMPARE(ListedSecondsOf(text), seconds);
    }

    // 10,000 times 2147483647 seconds is 21474836470000, which needs 64 bits. Divided by 60 it
    // gives 357913941166 whole minutes, which the caption prefix checks.
    void totalBeyond32Bits()
    {
        // 10,000 entries of the longest duration a file can list still add up.
        PlaylistTotal total;
        for (int i = 0; i < 10'000; ++i)
            total.add(false, std::numeric_limits<qint32>::max());
        QCOMPARE(total.seconds(), qint64(10'000) * std::numeric_limits<qint32>::max());
        QVERIFY(TotalTimeCaption(total.seconds(), false).startsWith(QStringLiteral("Tot.Time=  357913941")));
    }

    // The cleared caption has one blank and a bare 0, unlike the minutes-and-seconds form.
    void clearedCaption() { QCOMPARE(ClearedTotalCaption(), QStringLiteral("Tot.Time= 0")); }

    void moveButtons_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        // Up needs selected > 0, and down needs selected < count - 1. So -1 with three entries
        // enables down, and an empty list enables neither.
        QTest::newRow("empty list") << -1 << 0 << false << false;
        QTest::newRow("nothing selected") << -1 << 3 << false << true;
        QTest::newRow("first") << 0 << 3 << false << true;
        QTest::newRow("middle") << 1 << 3 << true << true;
        QTest::newRow("last") << 2 << 3 << true << false;
        QTest::newRow("only entry") << 0 << 1 << false << false;
    }
    void moveButtons()
    {
        QFETCH(int, selected);
        QFETCH(int, count);
        QFETCH(bool, up);
        QFETCH(bool, down);
        const MoveButtons b = MoveButtonsFor(selected, count);
        QCOMPARE(b.up, up);
        QCOMPARE(b.down, down);
    }

    void moves_data()
    {
        QTest::addColumn<bool>("upwards");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("currentAfter");
        // The selected entry swaps with its neighbour. The current index follows the entry that
        // moved, takes the index left behind if the swap passed over it, and otherwise stays. Rows
        // where nothing moves leave it as it was.
        QTest::newRow("up: first entry") << true << 0 << 5 << 0 << false << -1 << 0;
        QTest::newRow("up: nothing selected") << true << -1 << 5 << 2 << false << -1 << 2;
        // An index equal to count is treated like no selection.
        QTest::newRow("up: past the end") << true << 5 << 5 << 2 << false << -1 << 2;
        QTest::newRow("up: the current entry") << true << 3 << 5 << 3 << true << 2 << 2;
        QTest::newRow("up: passes the current entry") << true << 3 << 5 << 2 << true << 2 << 3;
        QTest::newRow("up: current elsewhere") << true << 3 << 5 << 0 << true << 2 << 0;
        QTest::newRow("up: last entry") << true << 4 << 5 << 4 << true << 3 << 3;
        QTest::newRow("down: last entry") << false << 4 << 5 << 4 << false << -1 << 4;
        QTest::newRow("down: nothing selected") << false << -1 << 5 << 1 << false << -1 << 1;
        QTest::newRow("down: the current entry") << false << 1 << 5 << 1 << true << 2 << 2;
        QTest::newRow("down: passes the current entry") << false << 1 << 5 << 2 << true << 2 << 1;
        QTest::newRow("down: current elsewhere") << false << 1 << 5 << 4 << true << 2 << 4;
        QTest::newRow("down: only entry") << false << 0 << 1 << 0 << false << -1 << 0;
    }
    void moves()
    {
        QFETCH(bool, upwards);
        QFETCH(int, selected);
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(bool, moves);
        QFETCH(int, to);
        QFETCH(int, currentAfter);
        const EntryMove m = upwards ? MoveUp(selected, count, current) : MoveDown(selected, count, current);
        QCOMPARE(m.moves, moves);
        QCOMPARE(m.currentIndex, currentAfter);
        // from and to are only checked when the entry moves.
        if (moves) {
            QCOMPARE(m.from, selected);
            QCOMPARE(m.to, to);
        }
    }

    void deleting_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removes");
        QTest::addColumn<int>("currentAfter");
        const QString playingName = QStringLiteral("Take Five.mp3");
        const QString other = QStringLiteral("So What.mp3");
        // While playing, the selected entry is kept when its name matches the playing name
        // exactly, even when it is another entry. Removing above the current entry moves the
        // current index down by one (1 gives 0), and removing below leaves it.
        QTest::newRow("nothing selected") << -1 << 3 << 1 << false << other << false << 1;
        QTest::newRow("playing: the playing entry") << 1 << 3 << 1 << true << playingName << false << 1;
        QTest::newRow("playing: same name, other entry") << 2 << 3 << 1 << true << playingName << false << 1;
        QTest::newRow("playing: entry above") << 0 << 3 << 1 << true << other << true << 0;
        QTest::newRow("playing: entry below") << 2 << 3 << 1 << true << other << true << 1;
        QTest::newRow("not playing: the current entry") << 1 << 3 << 1 << false << playingName << true << 1;
        // Removing the current last entry makes the new last entry current: 2 gives 1.
        QTest::newRow("not playing: the current last entry")
            << 2 << 3 << 2 << false << playingName << true << 1;
        QTest::newRow("not playing: last one above current") << 1 << 3 << 2 << false << other << true << 1;
        // Removing the only entry still reports current index 0.
        QTest::newRow("the only entry") << 0 << 1 << 0 << false << playingName << true << 0;
        // The names are compared case-sensitively, so this entry is removed while another file
        // plays.
        QTest::newRow("name differs by case")
            << 0 << 2 << 0 << true << QStringLiteral("take five.mp3") << true << 0;
    }
    void deleting()
    {
        QFETCH(int, selected);
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(bool, playing);
        QFETCH(QString, name);
        QFETCH(bool, removes);
        QFETCH(int, currentAfter);
        const DeleteOutcome d
            = DeleteSelected({ selected, count, current, playing, name, QStringLiteral("Take Five.mp3") });
        QCOMPARE(d.removes, removes);
        QCOMPARE(d.currentIndex, currentAfter);
    }
};

QTEST_APPLESS_MAIN(TestPlaylistRules)
#include "tst_playlistrules.moc"
