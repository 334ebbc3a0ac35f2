// The order of play: the shuffle round (every entry once a round, Previous
// and Next through the songs played, rows added, removed and moved while it
// goes, the next round's first song, a round kept and read back, how fair
// its draws are), the queue against every edit, and the order as a whole
// with Repeat Song and Repeat Playlist.
#include "core/playorder.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace tunvaro;

Q_DECLARE_METATYPE(tunvaro::RowChange)
Q_DECLARE_METATYPE(tunvaro::RepeatMode)

namespace {

// Goes on in the round as the player does: the row it gives becomes current.
int step(ShuffleRound &round, OrderRandom &random, bool again = false)
{
    return round.forward(random, again);
}

RowChange inserted(int first, int last)
{
    return RowChange { RowChange::Inserted, first, last, 0, 0 };
}

RowChange removed(int first, int last)
{
    return RowChange { RowChange::Removed, first, last, 0, 0 };
}

RowChange moved(int first, int last, int before)
{
    return RowChange { RowChange::Moved, first, last, before, 0 };
}

// Labels for rows, "e0", "e1", ..., which follow the rows' changes the way
// every list beside the playlist does: what the round says by row is
// checked by label.
QStringList labels(int rows, const QString &prefix = QStringLiteral("e"))
{
    QStringList list;
    for (int i = 0; i < rows; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

} // namespace

class TestPlayOrder : public QObject {
    Q_OBJECT

private slots:
    // Every row once a round; a new round never starts with the song that
    // ended the last one, unless it is the only one.
    void everyRowOncePerRound_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<quint64>("seed");
        QTest::newRow("one entry") << 1 << quint64(1);
        QTest::newRow("two entries") << 2 << quint64(2);
        QTest::newRow("seven entries") << 7 << quint64(3);
        QTest::newRow("a hundred entries") << 100 << quint64(4);
    }
    void everyRowOncePerRound()
    {
        QFETCH(int, rows);
        QFETCH(quint64, seed);
        OrderRandom random(seed);
        ShuffleRound round;
        round.restart(rows);
        int last = -1;
        for (int r = 0; r < 20; ++r) {
            QSet<int> seen;
            for (int i = 0; i < rows; ++i) {
                const int row = step(round, random, true);
                QVERIFY2(row >= 0 && row < rows, qPrintable(QString::number(row)));
                QVERIFY2(!seen.contains(row), "a row came twice in one round");
                if (i == 0 && rows > 1 && last >= 0)
                    QVERIFY2(row != last, "a new round started with the song that just ended");
                seen.insert(row);
                last = row;
            }
            QCOMPARE(seen.size(), rows);
        }
        // Without "again", the round ends.
        ShuffleRound once;
        once.restart(rows);
        for (int i = 0; i < rows; ++i)
            QVERIFY(step(once, random) >= 0);
        QCOMPARE(once.next(random, false), -1);
        ShuffleRound empty;
        empty.restart(0);
        QCOMPARE(empty.next(random, true), -1);
    }

    // Previous walks back through the songs in the order they played, Next
    // forward again through the same ones, then on to new ones.
    void previousAndNextWalkTheHistory()
    {
        OrderRandom random(7);
        ShuffleRound round;
        round.restart(6);
        QList<int> played;
        for (int i = 0; i < 4; ++i)
            played.append(step(round, random));
        QCOMPARE(round.previous(), played.at(2));
        // Asked twice, the next row is the same: it is drawn once.
        QCOMPARE(round.next(random, false), round.next(random, false));
        for (int i = 2; i >= 0; --i) {
            QCOMPARE(round.previous(), played.at(i));
            QCOMPARE(round.back(), played.at(i));
        }
        QCOMPARE(round.back(), -1);
        QCOMPARE(round.previous(), -1);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(step(round, random), played.at(i));
        const int fresh = step(round, random);
        QVERIFY(!played.contains(fresh));
        QCOMPARE(round.playedRows().size(), 5);
    }

    // A row chosen from outside (a double-click, Jump to Song, the queue)
    // counts as played and the round goes on from it.
    void chosenRowCountsAsPlayed_data()
    {
        QTest::addColumn<bool>("playedBefore");
        QTest::newRow("not yet played") << false;
        QTest::newRow("played earlier in the round") << true;
    }
    void chosenRowCountsAsPlayed()
    {
        QFETCH(bool, playedBefore);
        OrderRandom random(11);
        ShuffleRound round;
        round.restart(8);
        const int first = step(round, random);
        const int second = step(round, random);
        // Draw the next, then choose another: the drawn one is not lost.
        const int drawnRow = round.next(random, false);
        int chosen = -1;
        if (playedBefore) {
            chosen = first;
        } else {
            for (int r = 0; r < 8; ++r) {
                if (r != first && r != second && r != drawnRow)
                    chosen = r;
            }
        }
        round.choose(chosen);
        QCOMPARE(round.playedRows().constLast(), quint32(chosen));
        QCOMPARE(round.previous(), second);
        QSet<int> rest;
        for (int row = step(round, random); row >= 0; row = step(round, random))
            rest.insert(row);
        QVERIFY(!rest.contains(chosen));
        QVERIFY(!rest.contains(first));
        QVERIFY(!rest.contains(second));
        QVERIFY(rest.contains(drawnRow));
        QCOMPARE(rest.size(), playedBefore ? 6 : 5);
    }

    // Rows added while shuffling join the round among those not yet played;
    // rows removed leave it; rows moved keep their place in it. What the
    // round gives by row is checked against labels that follow the same
    // changes.
    void roundFollowsTheRows_data()
    {
        QTest::addColumn<QList<RowChange>>("changes");
        QTest::newRow("added at the start") << QList<RowChange> { inserted(0, 1) };
        QTest::newRow("added at the end") << QList<RowChange> { inserted(10, 12) };
        QTest::newRow("removed: the first row") << QList<RowChange> { removed(0, 0) };
        QTest::newRow("removed: the last row") << QList<RowChange> { removed(9, 9) };
        QTest::newRow("removed: a range") << QList<RowChange> { removed(2, 6) };
        QTest::newRow("removed: all but one") << QList<RowChange> { removed(1, 9) };
        QTest::newRow("moved down") << QList<RowChange> { moved(1, 3, 8) };
        QTest::newRow("moved to the end") << QList<RowChange> { moved(0, 0, 10) };
        QTest::newRow("moved up") << QList<RowChange> { moved(7, 9, 0) };
        QTest::newRow("one of each") << QList<RowChange> { inserted(4, 4), moved(0, 2, 6), removed(5, 7),
            inserted(0, 0) };
    }
    void roundFollowsTheRows()
    {
        QFETCH(QList<RowChange>, changes);
        for (quint64 seed = 1; seed <= 20; ++seed) {
            OrderRandom random(seed);
            ShuffleRound round;
            round.restart(10);
            QStringList rows = labels(10);
            QStringList played;
            for (int i = 0; i < 4; ++i)
                played.append(rows.at(step(round, random)));
            // A drawn row, not yet played, then a step back.
            const QString drawnLabel = rows.at(round.next(random, false));
            round.back();
            int newLabel = 0;
            for (const RowChange &change : changes) {
                round.follow(change, random);
                QStringList blanks;
                for (int i = 0; i < change.count() && change.kind == RowChange::Inserted; ++i)
                    blanks.append(QStringLiteral("new") + QString::number(newLabel++));
                followRowChange(rows, change);
                for (int i = 0; i < blanks.size(); ++i)
                    rows[change.first + i] = blanks.at(i);
            }
            QCOMPARE(round.rows(), rows.size());
            // The played ones still there, in their order.
            QStringList playedLeft;
            for (const QString &label : std::as_const(played)) {
                if (rows.contains(label))
                    playedLeft.append(label);
            }
            QStringList history;
            for (const quint32 row : round.playedRows())
                history.append(rows.at(row));
            QCOMPARE(history, playedLeft);
            // The rest of the round: the rows played after the current one
            // again, then every row not played, once, the drawn one first
            // while it stays.
            QStringList rest;
            for (int row = step(round, random); row >= 0; row = step(round, random))
                rest.append(rows.at(row));
            QStringList notPlayed;
            for (const QString &label : std::as_const(rest)) {
                if (!playedLeft.contains(label))
                    notPlayed.append(label);
            }
            QStringList expected = rows;
            for (const QString &label : std::as_const(playedLeft))
                expected.removeOne(label);
            if (rows.contains(drawnLabel))
                QCOMPARE(notPlayed.constFirst(), drawnLabel);
            std::sort(notPlayed.begin(), notPlayed.end());
            std::sort(expected.begin(), expected.end());
            QCOMPARE(notPlayed, expected);
        }
    }

    // The current song removed: Next goes on from the song played before
    // it; Previous too.
    void currentRowRemoved()
    {
        OrderRandom random(5);
        ShuffleRound round;
        round.restart(5);
        const int a = step(round, random);
        const int b = step(round, random);
        const int c = step(round, random);
        round.follow(removed(c, c), random);
        const auto after = [c](int row) { return row > c ? row - 1 : row; };
        QCOMPARE(round.previous(), after(a));
        QCOMPARE(round.playedRows(), (QList<quint32> { quint32(after(a)), quint32(after(b)) }));
        QCOMPARE(round.at(), 1);
        QSet<int> rest;
        for (int row = step(round, random); row >= 0; row = step(round, random))
            rest.insert(row);
        QCOMPARE(rest.size(), 2);
        QVERIFY(!rest.contains(after(a)) && !rest.contains(after(b)));
    }

    // With every row played and Repeat Playlist on, the first song of the
    // next round is drawn once, is never the current one, and starts it.
    void nextRoundStartsWithItsFirstSong()
    {
        OrderRandom random(3);
        ShuffleRound round;
        round.restart(3);
        for (int i = 0; i < 3; ++i)
            step(round, random);
        const int last = round.playedRows().constLast();
        const int first = round.next(random, true);
        QCOMPARE(round.next(random, true), first);
        QVERIFY(first != last);
        QCOMPARE(round.forward(random, true), first);
        QCOMPARE(round.playedRows(), QList<quint32> { quint32(first) });
        QCOMPARE(round.previous(), -1);
        // A row added when all had played opens the round again.
        ShuffleRound full;
        full.restart(2);
        step(full, random);
        step(full, random);
        full.follow(inserted(2, 2), random);
        QCOMPARE(full.next(random, false), 2);
    }

    // A round kept between runs is taken back only when it holds together.
    void restored_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<quint32>>("played");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nothing played") << 4 << QList<quint32> {} << -1 << true;
        QTest::newRow("some played, at the last") << 4 << QList<quint32> { 2, 0 } << 1 << true;
        QTest::newRow("after a step back") << 4 << QList<quint32> { 2, 0, 3 } << 0 << true;
        QTest::newRow("all played") << 3 << QList<quint32> { 2, 0, 1 } << 2 << true;
        QTest::newRow("a row past the last") << 4 << QList<quint32> { 4 } << 0 << false;
        QTest::newRow("a row twice") << 4 << QList<quint32> { 1, 1 } << 1 << false;
        QTest::newRow("at past the played") << 4 << QList<quint32> { 1 } << 1 << false;
        QTest::newRow("at below -1") << 4 << QList<quint32> {} << -2 << false;
        QTest::newRow("more played than rows") << 1 << QList<quint32> { 0, 0 } << 0 << false;
        QTest::newRow("no rows") << 0 << QList<quint32> {} << -1 << true;
    }
    void restored()
    {
        QFETCH(int, rows);
        QFETCH(QList<quint32>, played);
        QFETCH(int, at);
        QFETCH(bool, taken);
        const std::optional<ShuffleRound> round = ShuffleRound::restored(rows, played, at);
        QCOMPARE(round.has_value(), taken);
        if (!round)
            return;
        QCOMPARE(round->rows(), rows);
        QCOMPARE(round->playedRows(), played);
        QCOMPARE(round->at(), at);
        // It goes on with the rows not yet played, each once.
        ShuffleRound going = *round;
        OrderRandom random(9);
        for (int i = at + 1; i < played.size(); ++i)
            QCOMPARE(step(going, random), int(played.at(i)));
        QSet<int> rest;
        for (int row = step(going, random); row >= 0; row = step(going, random))
            rest.insert(row);
        QCOMPARE(rest.size(), rows - played.size());
        for (const quint32 row : played)
            QVERIFY(!rest.contains(int(row)));
    }

    // Over 10,000 rounds of 10 entries, each entry comes first about as
    // often as any other: chi-square with 9 degrees of freedom under 27.877,
    // its 99.9% bound.
    void firstSongIsFair()
    {
        constexpr int Rows = 10;
        constexpr int Rounds = 10'000;
        OrderRandom random(20261215);
        QList<int> firsts(Rows, 0);
        ShuffleRound round;
        for (int r = 0; r < Rounds; ++r) {
            round.restart(Rows);
            ++firsts[round.next(random, false)];
        }
        const double expected = double(Rounds) / Rows;
        double chiSquare = 0;
        for (const int count : std::as_const(firsts))
            chiSquare += (count - expected) * (count - expected) / expected;
        QVERIFY2(chiSquare < 27.877, qPrintable(QStringLiteral("chi-square %1").arg(chiSquare)));
    }

    // The queue: each row once, in the order queued; it follows every edit.
    void queueFollowsTheRows_data()
    {
        QTest::addColumn<QList<int>>("queued");
        QTest::addColumn<RowChange>("change");
        QTest::addColumn<QList<int>>("after");
        const QList<int> q { 5, 1, 8 };
        QTest::newRow("added before them") << q << inserted(0, 1) << QList<int> { 7, 3, 10 };
        QTest::newRow("added between") << q << inserted(5, 5) << QList<int> { 6, 1, 9 };
        QTest::newRow("added after them") << q << inserted(9, 12) << q;
        QTest::newRow("a queued row removed") << q << removed(5, 5) << QList<int> { 1, 7 };
        QTest::newRow("a range with two of them removed") << q << removed(1, 5) << QList<int> { 3 };
        QTest::newRow("rows before them removed") << q << removed(0, 0) << QList<int> { 4, 0, 7 };
        QTest::newRow("a queued row moved down") << q << moved(1, 1, 6) << QList<int> { 4, 5, 8 };
        QTest::newRow("a queued row moved up") << q << moved(8, 8, 0) << QList<int> { 6, 2, 0 };
        QTest::newRow("others moved past one") << q << moved(6, 7, 5) << QList<int> { 7, 1, 8 };
        QTest::newRow("a reset") << q << RowChange { RowChange::Reset, 0, -1, 0, 4 } << QList<int> {};
    }
    void queueFollowsTheRows()
    {
        QFETCH(QList<int>, queued);
        QFETCH(RowChange, change);
        QFETCH(QList<int>, after);
        PlayQueue queue;
        queue.append(queued);
        queue.follow(change);
        QCOMPARE(queue.rows(), after);
        // The same by labels.
        QStringList rows = labels(13);
        QStringList queuedLabels;
        for (const int row : queued)
            queuedLabels.append(rows.at(row));
        followRowChange(rows, change, QStringLiteral("new"));
        QStringList afterLabels;
        for (const int row : after)
            afterLabels.append(rows.at(row));
        QStringList kept;
        for (const QString &label : std::as_const(queuedLabels)) {
            if (rows.contains(label))
                kept.append(label);
        }
        QCOMPARE(afterLabels, kept);
    }

    void queueKeepsEachRowOnce()
    {
        PlayQueue queue;
        queue.append({ 4, 2 });
        queue.append({ 2, 7, 4, 7 });
        QCOMPARE(queue.rows(), (QList<int> { 4, 2, 7 }));
        QCOMPARE(queue.placeOf(4), 1);
        QCOMPARE(queue.placeOf(7), 3);
        QCOMPARE(queue.placeOf(3), 0);
        queue.remove(2);
        QCOMPARE(queue.placeOf(7), 2);
        QCOMPARE(queue.first(), 4);
        queue.clear();
        QCOMPARE(queue.first(), -1);
    }

    // The order as a whole, without shuffle: the queue first, Repeat Song
    // when a song ends by itself, Repeat Playlist after the last entry.
    void straightOrder_data()
    {
        QTest::addColumn<RepeatMode>("repeat");
        QTest::addColumn<QList<int>>("queued");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("byItself");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        const QList<int> none;
        const RepeatMode no = RepeatMode::None;
        QTest::newRow("first entry") << no << none << 0 << true << 1 << -1;
        QTest::newRow("middle") << no << none << 2 << false << 3 << 1;
        QTest::newRow("last entry: the end") << no << none << 4 << true << -1 << 3;
        QTest::newRow("repeat song: ends by itself") << RepeatMode::Song << none << 2 << true << 2 << 1;
        QTest::newRow("repeat song: Next") << RepeatMode::Song << none << 2 << false << 3 << 1;
        QTest::newRow("repeat song on the last") << RepeatMode::Song << none << 4 << true << 4 << 3;
        QTest::newRow("repeat playlist: the last") << RepeatMode::Playlist << none << 4 << true << 0 << 3;
        QTest::newRow("repeat playlist: Next on the last")
            << RepeatMode::Playlist << none << 4 << false << 0 << 3;
        QTest::newRow("repeat playlist: the first has no previous")
            << RepeatMode::Playlist << none << 0 << false << 1 << -1;
        QTest::newRow("queue first") << no << QList<int> { 3, 0 } << 1 << true << 3 << 0;
        QTest::newRow("queue on the last entry") << no << QList<int> { 0 } << 4 << true << 0 << 3;
        QTest::newRow("repeat song wins over the queue")
            << RepeatMode::Song << QList<int> { 3 } << 1 << true << 1 << 0;
        QTest::newRow("Next goes to the queue over repeat song")
            << RepeatMode::Song << QList<int> { 3 } << 1 << false << 3 << 0;
    }
    void straightOrder()
    {
        QFETCH(RepeatMode, repeat);
        QFETCH(QList<int>, queued);
        QFETCH(int, current);
        QFETCH(bool, byItself);
        QFETCH(int, next);
        QFETCH(int, previous);
        PlayOrder order(OrderRandom(1));
        order.setRepeat(repeat);
        order.queue().append(queued);
        QCOMPARE(order.next(current, 5, byItself), next);
        QCOMPARE(order.previous(current, 5), previous);
    }

    // Queued entries play in the order queued, each once; then the order
    // goes on from the last of them (in the round, while shuffling).
    void queueThenTheOrder_data()
    {
        QTest::addColumn<bool>("shuffle");
        QTest::newRow("straight") << false;
        QTest::newRow("shuffled") << true;
    }
    void queueThenTheOrder()
    {
        QFETCH(bool, shuffle);
        PlayOrder order(OrderRandom(4));
        order.setShuffle(shuffle, 6, 0);
        order.queue().append({ 4, 2 });
        int current = 0;
        QList<int> played;
        for (int i = 0; i < 5; ++i) {
            const int next = order.next(current, 6, true);
            QCOMPARE(order.forward(current, 6, true), next);
            if (next < 0)
                break;
            current = next;
            played.append(current);
        }
        QCOMPARE(played.mid(0, 2), (QList<int> { 4, 2 }));
        QVERIFY(order.queue().isEmpty());
        if (!shuffle) {
            QCOMPARE(played.mid(2), (QList<int> { 3, 4, 5 }));
            return;
        }
        // In the round, the queued ones counted as played: the rest are the
        // three others, each once.
        QCOMPARE(played.size(), 5);
        QList<int> rest = played.mid(2);
        std::sort(rest.begin(), rest.end());
        QCOMPARE(rest, (QList<int> { 1, 3, 5 }));
        QCOMPARE(order.next(current, 6, true), -1);
    }

    // Shuffle checked starts a round in which the current song counts as
    // played; unchecked it is gone, and the order is straight again.
    void shuffleOnAndOff()
    {
        PlayOrder order(OrderRandom(8));
        order.setShuffle(true, 4, 2);
        QCOMPARE(order.round().playedRows(), QList<quint32> { 2 });
        for (int i = 0; i < 3; ++i) {
            const int row = order.forward(2, 4, true);
            QVERIFY(row != 2 && row >= 0);
        }
        QCOMPARE(order.next(2, 4, true), -1);
        order.setShuffle(false, 4, 2);
        QCOMPARE(order.round().rows(), 0);
        QCOMPARE(order.next(2, 4, true), 3);
    }
};

QTEST_GUILESS_MAIN(TestPlayOrder)
#include "tst_playorder.moc"
