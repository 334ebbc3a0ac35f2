// The compact list of entries against a plain list of Entry values put
// through the same edits: what it hands out, equality, and copies that stay
// as they were when the original changes.
#include "core/entrylist.h"

#include <QTest>

#include <type_traits>

using namespace tunvaro;

namespace {

// Edits, separated by ";":
//   "a F NAME"  appends the entry of folder F named NAME
//   "n COUNT LENGTH"  appends COUNT entries, folders 1 to 3 in turn, each
//                    name LENGTH characters ("0xxx...", "1xxx...")
//   "r ROW"     removes row ROW
//   "m A B"     moves row A to row B
//   "l F NAME NAME ..."  appends a list of its own of entries of folder F
//   "copy"      appends a copy of the list to it
//   "self"      appends the list to itself
//   "clear"     empties the list
//   "t F N NAME"  appends track N of sound file NAME in folder F (its sheet
//                "album.cue", its title "Song N")
//   "nt COUNT"  appends COUNT tracks of "album.flac" in folder 1, numbered
//               from 1 on
//   "rr ROW COUNT"  removes COUNT rows from row ROW on
template <typename List, typename Append> void apply(List &list, const QString &script, Append append)
{
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList word = step.trimmed().split(QLatin1Char(' '));
        const auto trackEntry = [](int folder, int number, const QString &name) {
            SheetTrack track;
            track.sheet = QStringLiteral("album.cue");
            track.number = number;
            track.title = QStringLiteral("Song %1").arg(number);
            track.startMs = number * 1000;
            return TrackEntry(folder, name, track);
        };
        if (word[0] == QLatin1String("t")) {
            list.append(trackEntry(word[1].toInt(), word[2].toInt(), word.mid(3).join(QLatin1Char(' '))));
        } else if (word[0] == QLatin1String("nt")) {
            for (int i = 1; i <= word[1].toInt(); ++i)
                list.append(trackEntry(1, i, QStringLiteral("album.flac")));
        } else if (word[0] == QLatin1String("rr")) {
            for (int i = 0; i < word[2].toInt(); ++i)
                list.removeAt(word[1].toInt());
        } else if (word[0] == QLatin1String("a")) {
            list.append(Entry { word[1].toInt(), word.mid(2).join(QLatin1Char(' ')) });
        } else if (word[0] == QLatin1String("n")) {
            const int count = word[1].toInt();
            const int length = word[2].toInt();
            for (int i = 0; i < count; ++i) {
                QString name = QString::number(i);
                name += QString(length - name.size(), QLatin1Char('x'));
                list.append(Entry { 1 + i % 3, name });
            }
        } else if (word[0] == QLatin1String("r")) {
            // A plain list has no row outside it to remove; the compact
            // list is asked to and must change nothing.
            const int row = word[1].toInt();
            if (std::is_same_v<List, EntryList> || (row >= 0 && row < list.size()))
                list.removeAt(row);
        } else if (word[0] == QLatin1String("m")) {
            list.move(word[1].toInt(), word[2].toInt());
        } else if (word[0] == QLatin1String("l")) {
            // Made as a list of its own, with a name removed from its front.
            List more;
            more.append(Entry { 9, QStringLiteral("removed first.mp3") });
            for (const QString &name : word.mid(2))
                more.append(Entry { word[1].toInt(), name });
            more.removeAt(0);
            append(list, more);
        } else if (word[0] == QLatin1String("copy")) {
            append(list, List(list));
        } else if (word[0] == QLatin1String("self")) {
            // The plain list, which the compact one is checked against,
            // appends a copy.
            if constexpr (std::is_same_v<List, EntryList>)
                list.append(list);
            else
                list.append(List(list));
        } else if (word[0] == QLatin1String("clear")) {
            list.clear();
        }
    }
}

QList<Entry> plainAfter(const QString &script)
{
    QList<Entry> list;
    apply(list, script, [](QList<Entry> &to, const QList<Entry> &more) { to.append(more); });
    return list;
}

EntryList compactAfter(const QString &script)
{
    EntryList list;
    apply(list, script, [](EntryList &to, const EntryList &more) { to.append(more); });
    return list;
}

// Every entry as the list hands it out, by at(), by nameAt() and folderAt(),
// and by iterating.
QList<Entry> handedOut(const EntryList &list)
{
    QList<Entry> byAt;
    QList<Entry> byParts;
    QList<Entry> byIterating;
    for (qsizetype row = 0; row < list.size(); ++row) {
        byAt.append(list.at(row));
        byParts.append(Entry { list.folderAt(row), list.nameAt(row).toString(), list.trackAt(row) });
    }
    for (const Entry &entry : list)
        byIterating.append(entry);
    if (byParts != byAt || byIterating != byAt)
        return {};
    return byAt;
}

// Whether both lists hold the same tracks with the same values, row by row.
bool sameTracks(const QList<Entry> &a, const QList<Entry> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype row = 0; row < a.size(); ++row) {
        if (a.at(row).isTrack() != b.at(row).isTrack()
            || (a.at(row).isTrack() && !(*a.at(row).track == *b.at(row).track)))
            return false;
    }
    return true;
}

} // namespace

class TestEntryList : public QObject {
    Q_OBJECT

private slots:
    void edits_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("empty") << QString();
        QTest::newRow("appended") << QStringLiteral("a 1 Take Five.mp3; a 131 06.mp3; a 2 Café del Mar.mp3");
        QTest::newRow("empty name") << QStringLiteral("a 1 a.mp3; a 2 ; a 3 c.mp3");
        QTest::newRow("first removed") << QStringLiteral("a 1 a.mp3; a 1 b.mp3; a 2 c.mp3; r 0");
        QTest::newRow("last removed") << QStringLiteral("a 1 a.mp3; a 1 b.mp3; a 2 c.mp3; r 2");
        QTest::newRow("row past the end removes nothing") << QStringLiteral("a 1 a.mp3; r 1; r -1");
        QTest::newRow("every row removed, then one added")
            << QStringLiteral("a 1 a.mp3; a 1 b.mp3; r 0; r 0; a 3 c.mp3");
        QTest::newRow("moved") << QStringLiteral("a 1 a.mp3; a 1 bb.mp3; a 2 ccc.mp3; m 0 2; m 2 1");
        QTest::newRow("a list appended") << QStringLiteral("a 1 a.mp3; a 2 bb.mp3; l 3 x.mp3 yy.mp3; m 0 3");
        QTest::newRow("a list appended after a removal")
            << QStringLiteral("a 1 a.mp3; a 2 bb.mp3; r 0; l 3 x.mp3 yy.mp3; l 4 z.mp3; r 1");
        QTest::newRow("a list appended to an empty one") << QStringLiteral("l 3 x.mp3 yy.mp3; a 1 a.mp3");
        QTest::newRow("a copy appended") << QStringLiteral("a 1 a.mp3; a 2 b.mp3; copy; m 0 3");
        QTest::newRow("a copy appended with a removed name left over")
            << QStringLiteral("a 1 a.mp3; a 2 bb.mp3; a 3 ccc.mp3; r 1; copy; r 0; a 4 d.mp3");
        QTest::newRow("appended to itself") << QStringLiteral("a 1 a.mp3; a 2 b.mp3; self; m 0 3");
        QTest::newRow("appended to itself with a removed name left over")
            << QStringLiteral("a 1 a.mp3; a 2 bb.mp3; a 3 ccc.mp3; r 1; self; r 0; a 4 d.mp3");
        QTest::newRow("appended to itself twice, then moved")
            << QStringLiteral("n 3 300; self; self; m 11 0; r 5");
        QTest::newRow("cleared and filled again") << QStringLiteral("a 1 a.mp3; clear; a 2 b.mp3");
        // Ten names of 1,000 characters: five removed leave 5,000 over, not
        // more than the 5,000 kept; the sixth tips it and the buffer is made
        // anew.
        QTest::newRow("left over just below making the names anew")
            << QStringLiteral("n 10 1000; r 9; r 0; r 3; r 1; r 2");
        QTest::newRow("left over just past making the names anew")
            << QStringLiteral("n 10 1000; r 9; r 0; r 3; r 1; r 2; r 1");
        QTest::newRow("made anew after moves, then more added and removed")
            << QStringLiteral("n 10 1000; m 0 9; m 2 5; r 1; r 1; r 1; r 1; r 1; r 1; a 7 z.mp3; r 0; m 0 1");
        QTest::newRow("many short names, most removed")
            << QStringLiteral("n 3000 4; r 0; r 5; r 100; m 7 2000; self; r 2999; r 0");
        QTest::newRow("tracks among files")
            << QStringLiteral("a 1 a.mp3; t 2 1 album.flac; t 2 2 album.flac; a 1 b.mp3; m 1 3; r 0");
        QTest::newRow("tracks appended as a list and to themselves")
            << QStringLiteral("t 2 1 album.flac; a 1 a.mp3; r 0; t 2 3 album.flac; copy; self; r 2; m 0 4");
        // 4,096 tracks over is not yet worth making anew, 4,097 of 8,000 is.
        QTest::newRow("tracks left over just below making them anew")
            << QStringLiteral("nt 8000; rr 0 4096; t 3 9 other.flac");
        QTest::newRow("tracks left over just past making them anew")
            << QStringLiteral("nt 8000; rr 0 4097; t 3 9 other.flac; m 0 3903");
    }
    void edits()
    {
        QFETCH(QString, script);
        const QList<Entry> expected = plainAfter(script);
        const EntryList list = compactAfter(script);
        QCOMPARE(list.size(), expected.size());
        QCOMPARE(list.isEmpty(), expected.isEmpty());
        QCOMPARE(handedOut(list), expected);
        QVERIFY(sameTracks(handedOut(list), expected));
        QVERIFY(list == EntryList(expected));
        for (qsizetype row = 0; row < expected.size(); ++row)
            QCOMPARE(list.indexOf(expected.at(row)), expected.indexOf(expected.at(row)));
    }

    void copiesStayAsTheyWere()
    {
        EntryList list = compactAfter(QStringLiteral("n 10 1000"));
        const QList<Entry> before = handedOut(list);
        const EntryList copy = list;
        QVERIFY(copy == list);
        for (int i = 0; i < 6; ++i)
            list.removeAt(0);
        list.move(0, 1);
        list.append(Entry { 9, QStringLiteral("new.mp3") });
        QCOMPARE(handedOut(copy), before);
        QCOMPARE(list.size(), 5);
        QVERIFY(!(copy == list));

        // Appended into an empty list, the entries are shared, and still
        // independent once either changes.
        EntryList shared;
        shared.append(copy);
        QVERIFY(shared == copy);
        shared.removeAt(0);
        QCOMPARE(handedOut(copy), before);
        QCOMPARE(handedOut(shared), before.mid(1));
    }

    void equality_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same entries")
            << QStringLiteral("a 1 x.mp3; a 2 y.mp3") << QStringLiteral("a 1 x.mp3; a 2 y.mp3") << true;
        QTest::newRow("same entries, one with a removed name left over")
            << QStringLiteral("a 1 x.mp3; a 3 gone.mp3; a 2 y.mp3; r 1")
            << QStringLiteral("a 1 x.mp3; a 2 y.mp3") << true;
        QTest::newRow("same entries reached by a move") << QStringLiteral("a 2 y.mp3; a 1 x.mp3; m 0 1")
                                                        << QStringLiteral("a 1 x.mp3; a 2 y.mp3") << true;
        QTest::newRow("another folder")
            << QStringLiteral("a 1 x.mp3") << QStringLiteral("a 2 x.mp3") << false;
        QTest::newRow("another name") << QStringLiteral("a 1 x.mp3") << QStringLiteral("a 1 X.mp3") << false;
        QTest::newRow("name split differently")
            << QStringLiteral("a 1 ab; a 1 c") << QStringLiteral("a 1 a; a 1 bc") << false;
        QTest::newRow("one more") << QStringLiteral("a 1 x.mp3") << QStringLiteral("a 1 x.mp3; a 1 x.mp3")
                                  << false;
        QTest::newRow("both empty") << QString() << QStringLiteral("a 1 x.mp3; r 0") << true;
        QTest::newRow("same track") << QStringLiteral("t 1 2 a.flac") << QStringLiteral("t 1 2 a.flac")
                                    << true;
        QTest::newRow("another track of the file")
            << QStringLiteral("t 1 2 a.flac") << QStringLiteral("t 1 3 a.flac") << false;
        QTest::newRow("a track against its whole file")
            << QStringLiteral("t 1 2 a.flac") << QStringLiteral("a 1 a.flac") << false;
    }
    void equality()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(compactAfter(a) == compactAfter(b), equal);
        QCOMPARE(compactAfter(b) == compactAfter(a), equal);
    }

    void indexOfFrom_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        // Rows: 0 "a" in 1, 1 "a" in 2, 2 "b" in 1, 3 "a" in 1.
        QTest::newRow("first") << 0 << QStringLiteral("a") << 0;
        QTest::newRow("the same name in another folder is passed over") << 1 << QStringLiteral("a") << 3;
        QTest::newRow("from the last row") << 3 << QStringLiteral("a") << 3;
        QTest::newRow("from past the end") << 4 << QStringLiteral("a") << -1;
        QTest::newRow("from before the start") << -5 << QStringLiteral("b") << 2;
        QTest::newRow("absent") << 0 << QStringLiteral("c") << -1;
    }
    void indexOfFrom()
    {
        QFETCH(int, from);
        QFETCH(QString, name);
        const EntryList list = compactAfter(QStringLiteral("a 1 a; a 2 a; a 1 b; a 1 a"));
        QTEST(int(list.indexOf(Entry { 1, name }, from)), "row");
    }
};

QTEST_GUILESS_MAIN(TestEntryList)
#include "tst_entrylist.moc"
