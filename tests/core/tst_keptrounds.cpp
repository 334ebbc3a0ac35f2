// Each playlist's shuffle round kept between runs: the fingerprint of a
// playlist's entries, the file's bytes and what is passed over in them, the
// bound of the file's size and the order of its rounds, the round found for
// a playlist, and the file read and changed in the state folder.
#include "../support/filebytes.h"
#include "../support/namedpipe.h"
#include "core/keptrounds.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <memory>
#include <numeric>

using namespace tunvaro;
using namespace tunvaro::test;

// Lets these types serve as columns of the QTest data tables below and be taken out again with
// QFETCH; the optional one is the found column of roundOf.
Q_DECLARE_METATYPE(tunvaro::KeptRound)
Q_DECLARE_METATYPE(tunvaro::KeptRounds)
Q_DECLARE_METATYPE(std::optional<tunvaro::KeptRound>)
Q_DECLARE_METATYPE(tunvaro::KeptState)

namespace {

// The path each test playlist is kept under; p0, p1 and so on differ, so rounds built for
// different n never share a playlist.
QString listPath(int n)
{
    // An absolute path, which reading requires: the relative and the empty path in reading_data
    // are passed over.
    return QStringLiteral("/lists/p%1.plt").arg(n);
}

// A round of playlist n: 10 rows, the given ones played, at the last of them.
KeptRound round(int n, const QList<quint32> &played = { 3, 1, 4 }, qint32 at = -2)
{
    // The fingerprint 0x1000 + n differs for each playlist, so a lookup with another playlist's
    // fingerprint misses. With at left at -2 it becomes played.size() - 1: 2 for the default { 3,
    // 1, 4 }, and -1 for no rows played. So -2 cannot be stored through this helper; reading_data
    // builds that round by hand.
    return { listPath(n), 0x1000u + quint64(n), 10, played, at == -2 ? qint32(played.size()) - 1 : at };
}

// The rows 0, 1, ..., count - 1.
QList<quint32> firstRows(qsizetype count)
{
    // Holds count zeros until iota overwrites them.
    QList<quint32> rows(count);
    // Counts up from the unsigned 0, so the rows are distinct and each below count, which
    // roundTaking needs for a round that holds together.
    std::iota(rows.begin(), rows.end(), 0u);
    return rows;
}

// Bytes a file takes besides its rounds (magic, version, count, checksum)
// and each round besides its path and rows (path length, fingerprint,
// rows, at, count played), as the format lays them out.
constexpr qint64 FileOverhead = 8 + 4 + 4 + 8;
// Both come to 24 bytes; roundTaking and the bound rows size their rounds with them, and
// boundRowsTakeTheirBytes checks them against the real writer.
constexpr qint64 RoundOverhead = 4 + 8 + 4 + 4 + 4;

// A round of playlist n that takes exactly bytes in the file: its path is
// padded so that what is left is whole rows, all played.
KeptRound roundTaking(int n, qint64 bytes)
{
    // The path is counted in QChars here but written as UTF-8; the two agree only because listPath
    // is ASCII.
    QString path = listPath(n);
    // Pads until what is left after the overhead and the path splits into 4-byte rows. For n = 1
    // and 100 bytes: 100 - 24 - 13 leaves 63, so three x are added, the path grows to 16 and 60
    // bytes remain.
    while ((bytes - RoundOverhead - path.size()) % 4 != 0)
        path += QLatin1Char('x');
    // In that example 15 rows; the loop assumes bytes leaves room for the overhead and the path,
    // as every caller here gives it.
    const qsizetype played = (bytes - RoundOverhead - path.size()) / 4;
    // The round has exactly as many rows as it plays, all of them, so it holds together; its
    // fingerprint is n itself and at points at its first row.
    return { path, quint64(n), qint32(played), firstRows(played), 0 };
}

// A rounds file written by hand, field by field, as the format says;
// count: the number of rounds it claims (-1: as many as given).
QByteArray unsealed(const KeptRounds &rounds, quint32 version = 1, qint64 count = -1)
{
    // The 8-byte magic opens the file; changing it or writing another, as reading_data does, makes
    // the bytes not ours.
    QByteArray bytes("TVROUNDS");
    // Appends any fixed-size integer in little-endian order, its width taken from its type, so the
    // cast at each call decides how many bytes the field takes.
    const auto put = [&bytes](auto value) {
        char out[sizeof(value)];
        qToLittleEndian(value, out);
        bytes.append(out, sizeof(value));
    };
    // A version other than 1 is how reading_data makes its newer and version 0 files.
    put(version);
    // A count given outright may disagree with the rounds written after it, which reading must
    // catch; -1 writes the true count.
    put(quint32(count < 0 ? rounds.size() : count));
    for (const KeptRound &r : rounds) {
        const QByteArray path = r.playlist.toUtf8();
        // The length is the path's UTF-8 byte count, not its QChar count, so a path that is not
        // ASCII is sized right.
        put(quint32(path.size()));
        bytes.append(path);
        put(r.fingerprint);
        // rows and at are signed 32-bit, so an at of -1 keeps its sign in the file.
        put(r.rows);
        put(r.at);
        // The number played comes before the rows, so one too large for the bytes that follow is
        // what the manyPlayed row writes over.
        put(quint32(r.played.size()));
        for (quint32 row : r.played)
            put(row);
    }
    return bytes;
}

// bytes with their checksum after them.
QByteArray sealed(const QByteArray &bytes)
{
    // The checksum is the first 8 bytes of a BLAKE2b-256 of everything before it, header included,
    // so a byte changed after sealing shows, while bytes changed before sealing get a checksum
    // that matches.
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).left(8);
}

// A well-formed file for the rounds, which bytesRoundTrip compares with keptRoundsBytesOf byte for
// byte.
QByteArray fileOf(const KeptRounds &rounds)
{
    return sealed(unsealed(rounds));
}

// The fingerprint as its definition gives it: the first 8 bytes, read
// little-endian, of a BLAKE2b-256 of each entry's UTF-8 length (8 bytes,
// little-endian) and UTF-8, all hashed at once.
quint64 fingerprintByHand(const QStringList &songs)
{
    QByteArray bytes;
    for (const QString &song : songs) {
        const QByteArray utf8 = song.toUtf8();
        char length[8];
        // The length before each entry keeps entries from running into each other: without it
        // "/ab", "/c" and "/a", "b/c" would hash the same bytes.
        qToLittleEndian(quint64(utf8.size()), length);
        bytes.append(length, 8).append(utf8);
    }
    // Everything is joined first and hashed once, so agreeing with the tested function on long
    // inputs shows its gathering in pieces changes nothing.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
    // Reads the digest's first 8 bytes as little-endian, so the value is the same on any machine's
    // byte order.
    return qFromLittleEndian<quint64>(digest.constData());
}

// Distinct entries numbered from 0 under one folder; built twice with one count they are equal,
// which the equal lists row relies on.
QStringList songs(int count, const QString &prefix = QStringLiteral("/music/Artist/Album/"))
{
    QStringList out;
    for (int n = 0; n < count; ++n)
        out.append(prefix + QStringLiteral("%1 - Song.flac").arg(n));
    return out;
}

} // namespace

// Tests of kept rounds first as pure functions of bytes and lists, then of the file they are kept
// in, each file test in a temporary folder of its own.
class TestKeptRounds : public QObject {
    Q_OBJECT

private slots:
    // Stable by its definition: the same value on every run.
    void fingerprintByItsDefinition_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("no entries") << QStringList {};
        QTest::newRow("one empty entry") << QStringList { QString() };
        QTest::newRow("one entry") << QStringList { QStringLiteral("/m/a.mp3") };
        // Characters outside ASCII, one above the 16-bit range, check that the length hashed is
        // the UTF-8 byte count and not the QChar count.
        QTest::newRow("not ASCII") << QStringList { QStringLiteral("/m/Café del Mar/ß🎵.flac") };
        // More than the 64 KiB the entries are gathered in before hashing.
        QTest::newRow("3,000 entries") << songs(3000);
        // 700 entries with the long one at index 350, so entries stand both before and after it.
        QStringList longOne = songs(700);
        // One entry of 100,001 characters, far more than the 64 KiB gathering holds.
        longOne.insert(350, QStringLiteral("/") + QString(100000, QLatin1Char('n')));
        QTest::newRow("an entry longer than the gathering") << longOne;
    }
    void fingerprintByItsDefinition()
    {
        QFETCH(QStringList, entries);
        // Compared with the definition rather than with stored digests, so each row tests what is
        // hashed.
        QCOMPARE(playlistFingerprint(entries), fingerprintByHand(entries));
    }

    // Pins one value outright, so the tested function and fingerprintByHand agreeing on the same
    // wrong definition would still fail here.
    void fingerprintOfNoEntries()
    {
        // BLAKE2b-256 of no bytes begins 0e 57 51 c0 26 e5 43 b2.
        QCOMPARE(playlistFingerprint({}), Q_UINT64_C(0xb243e526c051570e));
    }

    void fingerprintTellsListsApart_data()
    {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("same");
        // Entries 0 to 999 of songs; the rows below change one thing in a copy of it.
        const QStringList list = songs(1000);
        // songs(1000) is built again, so equal contents, not a shared list, must give the same
        // fingerprint.
        QTest::newRow("equal lists") << list << QStringList(songs(1000)) << true;
        QStringList changed = list;
        // Only the case of the last letter differs from entry 500, so the fingerprint tells case
        // apart.
        changed[500] = QStringLiteral("/music/Artist/Album/500 - Song.flaC");
        QTest::newRow("one entry changed") << list << changed << false;
        QStringList swapped = list;
        swapped.swapItemsAt(10, 11);
        QTest::newRow("two entries swapped") << list << swapped << false;
        QTest::newRow("first and last swapped")
            << QStringList { QStringLiteral("/a"), QStringLiteral("/b") }
            << QStringList { QStringLiteral("/b"), QStringLiteral("/a") } << false;
        // The added entry repeats the last one, so the count alone must change the fingerprint.
        QTest::newRow("an entry added") << list << QStringList(list + QStringList { list.last() }) << false;
        QTest::newRow("the last entry removed") << list << list.first(999) << false;
        // The same characters in the same order, split in another place: only the hashed lengths
        // tell these apart.
        QTest::newRow("a boundary moved between entries")
            << QStringList { QStringLiteral("/ab"), QStringLiteral("/c") }
            << QStringList { QStringLiteral("/a"), QStringLiteral("b/c") } << false;
        // No entries hash no bytes; one empty entry hashes its 8-byte zero length, so the two
        // differ.
        QTest::newRow("no entries against one empty") << QStringList {} << QStringList { QString() } << false;
        QTest::newRow("one accent") << QStringList { QStringLiteral("/m/café.mp3") }
                                    << QStringList { QStringLiteral("/m/cafe.mp3") } << false;
    }
    void fingerprintTellsListsApart()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, same);
        // Equal fingerprints are expected just where same is true.
        QCOMPARE(playlistFingerprint(a) == playlistFingerprint(b), same);
    }

    // The bytes are laid out as the format says, and read back the same.
    void bytesRoundTrip_data()
    {
        QTest::addColumn<KeptRounds>("rounds");
        QTest::newRow("no rounds") << KeptRounds {};
        QTest::newRow("one round") << KeptRounds { round(0) };
        QTest::newRow("several") << KeptRounds { round(2), round(0, { 9 }), round(1, { 0, 9, 5, 7 }, 1) };
        // at -1 with nothing played: the state before the first song.
        QTest::newRow("none played yet") << KeptRounds { round(0, {}, -1) };
        QTest::newRow("before the first played") << KeptRounds { round(0, { 2, 8 }, -1) };
        QTest::newRow("at the last played") << KeptRounds { round(0, { 2, 8, 0 }, 2) };
        // All ten rows, 9 down to 0, each once: the most a 10-row round can play.
        QTest::newRow("every row played") << KeptRounds { round(0, { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 }) };
        // Zero rows, fingerprint 0 and at -1: a playlist with no entries still has a round.
        QTest::newRow("an empty playlist") << KeptRounds { { QStringLiteral("/empty.plt"), 0, 0, {}, -1 } };
        // All 64 fingerprint bits set, and a path with a line break and characters outside ASCII,
        // must come back unchanged.
        QTest::newRow("a path not ASCII, every bit of the fingerprint") << KeptRounds {
            { QStringLiteral("/home/ann/Café 🎵/line\nbreak.plt"), ~quint64(0), 3, { 2 }, 0 }
        };
        // rows at the qint32 maximum, with the largest row below it played.
        QTest::newRow("the largest rows")
            << KeptRounds { { QStringLiteral("/big.plt"), 1, 2147483647, { 2147483646, 0 }, 1 } };
    }
    void bytesRoundTrip()
    {
        QFETCH(KeptRounds, rounds);
        const QByteArray bytes = keptRoundsBytesOf(rounds);
        // The writer must give exactly the layout unsealed writes by hand.
        QCOMPARE(bytes, fileOf(rounds));
        // roundsFileBytes predicts the size without writing and must agree with what is written.
        QCOMPARE(qint64(bytes.size()), roundsFileBytes(rounds));
        const KeptRead<KeptRounds> read = keptRoundsOf(bytes);
        // Ours: the bytes were read as this format and version, not merely found.
        QCOMPARE(read.state, KeptState::Ours);
        QCOMPARE(read.value, rounds);
    }

    // Bytes not of ours give no rounds; a round whose values do not hold
    // together is passed over, and the others are taken.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<KeptRounds>("expected");
        QTest::addColumn<KeptState>("state");
        // Two rounds, so each cut or flipped byte below falls inside real content.
        const KeptRounds two { round(0), round(1) };
        const QByteArray good = fileOf(two);
        QTest::newRow("empty") << QByteArray() << KeptRounds {} << KeptState::Corrupt;
        // 10 bytes stop inside the version, after the 8-byte magic.
        QTest::newRow("cut in the header") << good.left(10) << KeptRounds {} << KeptState::Corrupt;
        // 16 bytes hold the magic, version and count, but no rounds and no checksum.
        QTest::newRow("the header alone") << good.left(16) << KeptRounds {} << KeptState::Corrupt;
        // A byte short or one more, even a zero, makes the whole file corrupt; nothing of it is
        // read in part.
        QTest::newRow("one byte short") << good.chopped(1) << KeptRounds {} << KeptState::Corrupt;
        QTest::newRow("one byte more") << good + '\0' << KeptRounds {} << KeptState::Corrupt;
        // Dropping the last row played and sealing again gives a checksum that matches over rounds
        // cut short, so the layout is checked as well as the checksum.
        QTest::newRow("cut, sealed again")
            << sealed(unsealed(two).chopped(4)) << KeptRounds {} << KeptState::Corrupt;
        QByteArray magic = good;
        magic[0] = 't';
        QTest::newRow("another magic") << magic << KeptRounds {} << KeptState::Corrupt;
        // Another 8-byte magic under a checksum that matches is still not ours.
        QTest::newRow("another magic, sealed") << sealed(QByteArray(unsealed(two)).replace(0, 8, "TVRESUME"))
                                               << KeptRounds {} << KeptState::Corrupt;
        QByteArray flippedRow = good;
        // size - 9 is the byte just before the 8-byte checksum, the highest byte of the last
        // round's last row; only the checksum can tell it changed.
        flippedRow[flippedRow.size() - 9] ^= 1;
        QTest::newRow("a row changed") << flippedRow << KeptRounds {} << KeptState::Corrupt;
        QByteArray flippedSum = good;
        // Flips the top bit of the checksum's last byte: the rounds are intact, yet none is taken.
        flippedSum[flippedSum.size() - 1] ^= 0x80;
        QTest::newRow("the checksum changed") << flippedSum << KeptRounds {} << KeptState::Corrupt;
        // A version above 1 is Newer, not Corrupt, so another player's newer file is not taken for
        // damage.
        QTest::newRow("a newer version") << sealed(unsealed(two, 2)) << KeptRounds {} << KeptState::Newer;
        // Version 7 with other bytes where the checksum goes still reads as Newer: the version is
        // judged before the checksum.
        QTest::newRow("a newer version, other checksum")
            << unsealed(two, 7) + "whatever" << KeptRounds {} << KeptState::Newer;
        // Version 0 is below the first version, so corrupt.
        QTest::newRow("version 0") << sealed(unsealed(two, 0)) << KeptRounds {} << KeptState::Corrupt;
        // A count that differs from the rounds present, either way, makes the file corrupt.
        QTest::newRow("more rounds said than given")
            << sealed(unsealed(two, 1, 3)) << KeptRounds {} << KeptState::Corrupt;
        QTest::newRow("fewer rounds said than given")
            << sealed(unsealed(two, 1, 1)) << KeptRounds {} << KeptState::Corrupt;
        // The largest count a 32-bit field holds, against two rounds present.
        QTest::newRow("four billion rounds said")
            << sealed(unsealed(two, 1, 0xffffffff)) << KeptRounds {} << KeptState::Corrupt;
        QByteArray longPath = unsealed({ round(0) });
        // Offset 16 is the first round's path length, just after magic, version and count;
        // 0xfffffff0 reaches far past the file's end.
        qToLittleEndian(quint32(0xfffffff0), longPath.data() + 16);
        QTest::newRow("a path past the end") << sealed(longPath) << KeptRounds {} << KeptState::Corrupt;
        QByteArray manyPlayed = unsealed({ round(0) });
        // round(0) plays three rows, so its count played sits 4 * 3 + 4 bytes from the end;
        // 0x40000000 rows would take 4 GiB.
        qToLittleEndian(quint32(0x40000000), manyPlayed.data() + manyPlayed.size() - 4 * 3 - 4);
        QTest::newRow("more rows played than given")
            << sealed(manyPlayed) << KeptRounds {} << KeptState::Corrupt;

        // Each has 10 rows, so a row may be 0 to 9: 10 is too large, 9 the largest allowed.
        const KeptRound rowTooLarge = round(2, { 1, 10 });
        const KeptRound largestRow = round(3, { 1, 9 });
        // A row played twice.
        const KeptRound repeat = round(4, { 1, 2, 1 });
        // With two played, at may be -1, 0 or 1; 2 is past the end and -2 before the start.
        const KeptRound atPastTheEnd = round(5, { 1, 2 }, 2);
        const KeptRound atBeforeTheStart = { listPath(6), 1, 10, { 1, 2 }, -2 };
        // at 0 with nothing played points at no row.
        const KeptRound atInNone = round(7, {}, 0);
        // A negative number of rows.
        const KeptRound negativeRows = { listPath(8), 1, -1, {}, -1 };
        // A relative path and an empty one are not taken as playlists.
        const KeptRound relative = { QStringLiteral("lists/p9.plt"), 1, 10, {}, -1 };
        const KeptRound noPath = { QString(), 1, 10, {}, -1 };
        // round(0) a second time: the first stays, this one is passed over.
        const KeptRound again = round(0, { 5 });
        // Each bad round stands between good ones, so reading goes on past it and keeps the order
        // of those taken.
        QTest::newRow("rounds that do not hold together passed over")
            << fileOf({ round(0), rowTooLarge, largestRow, repeat, atPastTheEnd, atBeforeTheStart, atInNone,
                   negativeRows, relative, noPath, again, round(1) })
            << KeptRounds { round(0), largestRow, round(1) } << KeptState::Ours;
        // Two rounds of one playlist: only the first is taken, whatever the second holds.
        QTest::newRow("a playlist twice: the first") << fileOf({ round(1, { 7 }), round(1, { 8 }) })
                                                     << KeptRounds { round(1, { 7 }) } << KeptState::Ours;
    }
    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(KeptRounds, expected);
        QFETCH(KeptState, state);
        const KeptRead<KeptRounds> read = keptRoundsOf(bytes);
        QCOMPARE(read.state, state);
        // Both state and value are compared, so a file that is not ours must give no rounds at
        // all.
        QCOMPARE(read.value, expected);
    }

    // The newest round goes first; the oldest go until the file fits its
    // bound; a round too large for the file alone is not kept and takes
    // its playlist's old round with it.
    void bound_data()
    {
        QTest::addColumn<KeptRounds>("before");
        QTest::addColumn<KeptRound>("added");
        QTest::addColumn<KeptRounds>("after");
        // Rounds of 100 bytes each; with a and b the file takes FileOverhead + 200 besides the
        // added round.
        const KeptRound a = roundTaking(1, 100);
        const KeptRound b = roundTaking(2, 100);
        // The bytes the rounds may take in a file exactly at the bound.
        const qint64 room = MaxRoundsFileBytes - FileOverhead;
        QTest::newRow("into none") << KeptRounds {} << round(7) << KeptRounds { round(7) };
        // The added round goes first, its playlist's old round drops out, and the others keep
        // their order.
        QTest::newRow("its own playlist's round replaced") << KeptRounds { round(1), round(7, { 0 }),
            round(2) } << round(7) << KeptRounds { round(7), round(1), round(2) };
        // 24 + (room - 200) + 200 is exactly MaxRoundsFileBytes, so all stay.
        const KeptRound fills = roundTaking(3, room - 200);
        QTest::newRow("exactly at the bound: all kept")
            << KeptRounds { a, b } << fills << KeptRounds { fills, a, b };
        // One byte over: b, oldest and last in the list, goes, which frees 100 bytes.
        const KeptRound overByOne = roundTaking(3, room - 200 + 1);
        QTest::newRow("one byte over: the oldest goes")
            << KeptRounds { a, b } << overByOne << KeptRounds { overByOne, a };
        // With a kept it would take 24 + (room - 99) + 100, still one byte over, so a goes too.
        const KeptRound overByMore = roundTaking(3, room - 100 + 1);
        QTest::newRow("over by more than the oldest: two go")
            << KeptRounds { a, b } << overByMore << KeptRounds { overByMore };
        // A round as large as the bound allows leaves room for no other.
        const KeptRound whole = roundTaking(3, room);
        QTest::newRow("a round the size of the file") << KeptRounds { a, b } << whole << KeptRounds { whole };
        // Too large even alone: the new round is not kept, and round(3) goes with it so no old
        // round of that playlist is left behind.
        const KeptRound tooLarge = roundTaking(3, room + 1);
        QTest::newRow("a round larger than the file: not kept, its old round goes")
            << KeptRounds { a, round(3), b } << tooLarge << KeptRounds { a, b };
        // Before, a and largeOld take MaxRoundsFileBytes - 100; largeNew replaces largeOld, so 24
        // + (room - 100) + 100 fits exactly and a stays.
        const KeptRound largeOld = roundTaking(3, room - 200);
        const KeptRound largeNew = roundTaking(3, room - 100);
        QTest::newRow("its own old round's room counts as free")
            << KeptRounds { a, largeOld } << largeNew << KeptRounds { largeNew, a };
        // A repeated row makes the new round fail to hold together; it is dropped like one too
        // large, its old round with it.
        QTest::newRow("a round that does not hold together: not kept, its old round goes")
            << KeptRounds { a, round(3), b } << round(3, { 1, 1 }) << KeptRounds { a, b };
    }
    void bound()
    {
        QFETCH(KeptRounds, before);
        QFETCH(KeptRound, added);
        QFETCH(KeptRounds, after);
        const KeptRounds kept = withRound(before, added);
        QCOMPARE(kept, after);
        // Whatever the row, the result must fit the bound.
        QVERIFY(keptRoundsBytesOf(kept).size() <= MaxRoundsFileBytes);
    }

    // The rows above are the sizes they are meant to be.
    void boundRowsTakeTheirBytes()
    {
        // Checks roundTaking and the two overheads against the real writer: the set in "exactly at
        // the bound" comes to MaxRoundsFileBytes.
        const KeptRound fills = roundTaking(3, MaxRoundsFileBytes - FileOverhead - 200);
        QCOMPARE(qint64(keptRoundsBytesOf({ fills, roundTaking(1, 100), roundTaking(2, 100) }).size()),
            MaxRoundsFileBytes);
        // One round of 101 bytes adds exactly FileOverhead, so the two overheads leave no byte
        // unaccounted for.
        QCOMPARE(qint64(keptRoundsBytesOf({ roundTaking(3, 101) }).size()), FileOverhead + 101);
    }

    void forget()
    {
        const KeptRounds kept { round(0), round(1), round(2) };
        // The named playlist's round goes; the rest keep their order.
        QCOMPARE(withoutRound(kept, listPath(1)), (KeptRounds { round(0), round(2) }));
        // A playlist with no round kept leaves the rounds as they were.
        QCOMPARE(withoutRound(kept, QStringLiteral("/lists/other.plt")), kept);
    }

    // A round is only taken up again for the entries it was drawn from.
    void roundOf_data()
    {
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<quint64>("fingerprint");
        QTest::addColumn<qint32>("rows");
        QTest::addColumn<std::optional<KeptRound>>("found");
        // round(1): fingerprint 0x1001 and 10 rows.
        const KeptRound kept = round(1);
        QTest::newRow("all match") << listPath(1) << kept.fingerprint << kept.rows << std::optional(kept);
        QTest::newRow("another fingerprint")
            << listPath(1) << kept.fingerprint + 1 << kept.rows << std::optional<KeptRound>();
        QTest::newRow("another number of rows")
            << listPath(1) << kept.fingerprint << kept.rows + 1 << std::optional<KeptRound>();
        // round(2)'s fingerprint, 0x1002, under playlist 1 does not match.
        QTest::newRow("another playlist's fingerprint")
            << listPath(1) << round(2).fingerprint << kept.rows << std::optional<KeptRound>();
        // listPath(5) has no round among the three kept in roundOf.
        QTest::newRow("no round kept for it")
            << listPath(5) << round(5).fingerprint << kept.rows << std::optional<KeptRound>();
    }
    void roundOf()
    {
        QFETCH(QString, playlist);
        QFETCH(quint64, fingerprint);
        QFETCH(qint32, rows);
        QFETCH(std::optional<KeptRound>, found);
        const KeptRounds kept { round(0), round(1), round(2) };
        QCOMPARE(tunvaro::roundOf(kept, playlist, fingerprint, rows), found);
    }

    // Another player's rounds stay; each changed playlist comes first as
    // it was changed last; a round is kept under the playlist changed.
    void changes()
    {
        const KeptRounds onDisk { round(8), round(9) };
        // Changes in order: p0 set, p9 removed, then p1 given a round built for p5.
        const QList<RoundChange> changes { { listPath(0), round(0) }, { listPath(9), std::nullopt },
            { listPath(1), round(5, { 2 }) } };
        KeptRound underOne = round(5, { 2 });
        underOne.playlist = listPath(1);
        // p1, changed last, goes first, then p0; round(8) from disk stays and round(9) is gone.
        // The round given for p1 is stored under p1, not under the playlist it names.
        QCOMPARE(withRoundChanges(onDisk, changes), (KeptRounds { underOne, round(0), round(8) }));
        // No changes leave the rounds as they are on disk.
        QCOMPARE(withRoundChanges(onDisk, {}), onDisk);
    }

    // What the file at a path is read as, whatever stands there; never
    // held on a named pipe.
    void readTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<KeptState>("state");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("missing") << "missing" << KeptState::Missing << qsizetype(0);
        QTest::newRow("ours") << "ours" << KeptState::Ours << qsizetype(2);
        // A file of exactly MaxRoundsFileBytes holds one round, so the count is 1.
        QTest::newRow("ours, exactly the bound") << "largest" << KeptState::Ours << qsizetype(1);
        // The same file with one zero byte more is past the bound and read as corrupt.
        QTest::newRow("one byte over the bound") << "too large" << KeptState::Corrupt << qsizetype(0);
        QTest::newRow("corrupt") << "corrupt" << KeptState::Corrupt << qsizetype(0);
        QTest::newRow("newer") << "newer" << KeptState::Newer << qsizetype(0);
        // A link is refused even when it points at a good file.
        QTest::newRow("a symbolic link to ours") << "link" << KeptState::Refused << qsizetype(0);
        QTest::newRow("a named pipe") << "pipe" << KeptState::Refused << qsizetype(0);
        QTest::newRow("a folder") << "folder" << KeptState::Refused << qsizetype(0);
    }
    void readTheFile()
    {
        QFETCH(QString, kind);
        QFETCH(KeptState, state);
        QFETCH(qsizetype, count);
        // A fresh folder for each row, so what one row leaves cannot reach another.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("rounds"));
        // The target of the link row, so the link has a good file behind it.
        const QString other = dir.filePath(QStringLiteral("other"));
        const QByteArray ours = fileOf({ round(0), round(1) });
        // Checks that the largest file really is at the bound before the rows rely on it.
        const QByteArray largest = fileOf({ roundTaking(0, MaxRoundsFileBytes - FileOverhead) });
        QCOMPARE(qint64(largest.size()), MaxRoundsFileBytes);
        if (kind == QLatin1String("ours"))
            QVERIFY(writeFile(path, ours));
        else if (kind == QLatin1String("largest"))
            QVERIFY(writeFile(path, largest));
        else if (kind == QLatin1String("too large"))
            QVERIFY(writeFile(path, largest + '\0'));
        else if (kind == QLatin1String("corrupt"))
            QVERIFY(writeFile(path, ours.chopped(1)));
        else if (kind == QLatin1String("newer"))
            QVERIFY(writeFile(path, sealed(unsealed({ round(0) }, 2))));
        else if (kind == QLatin1String("link"))
            QVERIFY(writeFile(other, ours) && QFile::link(other, path));
        else if (kind == QLatin1String("pipe"))
            QVERIFY(makeNamedPipe(path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        // Wakes a reader stuck on the pipe, so the row fails instead of hanging.
        std::unique_ptr<PipeWatchdog> watchdog;
        // Made only for the pipe row, once the pipe exists; two seconds is when it steps in.
        if (kind == QLatin1String("pipe"))
            watchdog = std::make_unique<PipeWatchdog>(path, std::chrono::seconds(2));
        const KeptRead<KeptRounds> read = readRoundsFile(path);
        QCOMPARE(read.state, state);
        // Only the count is compared; contents are covered by reading.
        QCOMPARE(read.value.size(), count);
        // The row fails if the watchdog had to step in, so readRoundsFile must turn the pipe down
        // on its own.
        if (watchdog)
            QVERIFY(!watchdog->fired());
    }

    // Written where none was, the folder made; another player's rounds
    // stay; nothing but the file is left beside it.
    void changeTheFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Two folder levels that do not exist yet: writing must make them.
        const QString path = dir.filePath(QStringLiteral("state/tunvaro/rounds"));
        // An empty string means it was written; p1 then p0, so p0 is newest and first in the file.
        QCOMPARE(changeRoundsFile(path, { { listPath(1), round(1) }, { listPath(0), round(0) } }), QString());
        // Compared byte for byte with the file built by hand.
        QCOMPARE(contents(path), fileOf({ round(0), round(1) }));
        QCOMPARE(
            changeRoundsFile(path, { { listPath(2), round(2) }, { listPath(0), std::nullopt } }), QString());
        QCOMPARE(readRoundsFile(path).value, (KeptRounds { round(2), round(1) }));
        // Hidden files included, so no other file may be left beside the rounds after writing.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("state/tunvaro"))).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("rounds") });
    }

    // A change that changes nothing writes nothing: the bytes stay as they
    // were, the round passed over in them too; nor is a folder made for it.
    void unchangedFileNotWritten()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("rounds"));
        // round(1, { 4, 4 }) repeats a row, so it is passed over when read.
        const QByteArray old = fileOf({ round(0), round(1, { 4, 4 }) });
        QVERIFY(writeFile(path, old));
        // Removing a round never kept changes nothing.
        QCOMPARE(changeRoundsFile(path, { { listPath(5), std::nullopt } }), QString());
        // Setting p0 to the round it already has changes nothing.
        QCOMPARE(changeRoundsFile(path, { { listPath(0), round(0) } }), QString());
        // So the bytes, the passed-over round among them, are exactly as written.
        QCOMPARE(contents(path), old);
        const QString notMade = dir.filePath(QStringLiteral("none/rounds"));
        // With nothing to change at a path whose folder is missing, no folder is made either.
        QCOMPARE(changeRoundsFile(notMade, { { listPath(5), std::nullopt } }), QString());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
    }

    // What is not ours is moved aside before ours is written; a newer
    // file and a symbolic link are left as they are, the link's target
    // never written through.
    void changeWhatStandsThere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("written");
        // The bad file is moved to the path with .bad added, then ours is written.
        QTest::newRow("corrupt: moved aside") << "corrupt" << true;
        QTest::newRow("one byte over the bound: moved aside") << "too large" << true;
        // A newer file is left for the player that wrote it, and the change reports a failure.
        QTest::newRow("newer: left") << "newer" << false;
        QTest::newRow("a symbolic link: left") << "link" << false;
        QTest::newRow("a dangling symbolic link: left") << "dangling link" << false;
    }
    void changeWhatStandsThere()
    {
        QFETCH(QString, kind);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("rounds"));
        const QString target = dir.filePath(QStringLiteral("target"));
        const QByteArray ours = fileOf({ round(0) });
        // Stays empty for the link rows, so no file stands at the path before the link is made.
        QByteArray old;
        if (kind == QLatin1String("corrupt"))
            old = ours.chopped(1);
        else if (kind == QLatin1String("too large"))
            old = QByteArray(MaxRoundsFileBytes + 1, 'x');
        else if (kind == QLatin1String("newer"))
            old = sealed(unsealed({ round(0) }, 2));
        if (!old.isEmpty())
            QVERIFY(writeFile(path, old));
        if (kind == QLatin1String("link")) {
            QVERIFY(writeFile(target, ours));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("dangling link")) {
            // The dangling link points at target, which is never made.
            QVERIFY(QFile::link(target, path));
        }
        // A non-empty string says why nothing was written.
        const QString failure = changeRoundsFile(path, { { listPath(1), round(1) } });
        QCOMPARE(failure.isEmpty(), written);
        if (written) {
            // The new file holds only round(1): rounds in a bad file are not carried over, and
            // .bad keeps the old bytes unchanged.
            QCOMPARE(contents(path), fileOf({ round(1) }));
            QCOMPARE(contents(path + QStringLiteral(".bad")), old);
        } else if (kind.contains(QLatin1String("link"))) {
            // The link is still a link; writing did not make the dangling link's target.
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(QFileInfo::exists(target), kind == QLatin1String("link"));
            if (kind == QLatin1String("link"))
                QCOMPARE(contents(target), ours);
        } else {
            QCOMPARE(contents(path), old);
        }
        // Nothing moved aside when nothing was written.
        if (!written)
            QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bad")));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestKeptRounds)
#include "tst_keptrounds.moc"
