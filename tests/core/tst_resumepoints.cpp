// Where each playlist's song was left: the file's bytes, the bound of
// playlists kept and their order, whether a point still fits its song, the
// state folder, and the file read and written whole or not at all.
#include "../support/filebytes.h"
#include "../support/namedpipe.h"
#include "core/resumepoints.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>
#include <sys/resource.h>

using namespace tunvaro;
using namespace tunvaro::test;

// Registers these types with Qt's meta-type system, which QTest::addColumn and QFETCH need to
// carry them through data rows; the std::optional and QList forms each need their own entry.
Q_DECLARE_METATYPE(tunvaro::ResumePoint)
Q_DECLARE_METATYPE(tunvaro::ResumePoints)
Q_DECLARE_METATYPE(tunvaro::SongPoint)
Q_DECLARE_METATYPE(std::optional<tunvaro::SongPoint>)
Q_DECLARE_METATYPE(tunvaro::KeptState)
Q_DECLARE_METATYPE(QList<tunvaro::ResumeChange>)

namespace {

// The playlist and song paths share the number n, so point(3) and point(3, 42000) name the same
// playlist at two positions, which the order tests use to move a known playlist; ms defaults to
// 1000.
ResumePoint point(int n, qint64 ms = 1000)
{
    return { QStringLiteral("/lists/p%1.plt").arg(n), QStringLiteral("/music/s%1.mp3").arg(n), ms };
}

// Points for playlists first, first + 1, ... (count of them), first first.
ResumePoints points(int first, int count)
{
    // For a count of zero or less the loop never runs and the list stays empty; points(0, 3) gives
    // p0, p1, p2.
    ResumePoints out;
    for (int n = first; n < first + count; ++n)
        out.append(point(n));
    return out;
}

// A resume file written by hand, not by resumeBytesOf: its entries as
// JSON texts.
QByteArray fileOf(const QByteArrayList &entries, const QByteArray &version = "1")
{
    // The version and the entries go in as raw JSON text, not quoted, so a row can put a string
    // such as "\"2\"" where the number belongs, or leave the bytes malformed on purpose.
    return "{\"tunvaro-resume\": " + version + ", \"playlists\": [" + entries.join(',') + "]}";
}

QByteArray entryText(int n, const QByteArray &ms = "1000")
{
    // ms is pasted raw as well, so a row can give a string, an exponent or a number past what a
    // double holds exactly; with a plain number, entryText(0, "61500") reads back as point(0,
    // 61500).
    return "{\"playlist\": \"/lists/p" + QByteArray::number(n) + ".plt\", \"song\": \"/music/s"
        + QByteArray::number(n) + ".mp3\", \"ms\": " + ms + "}";
}

// The changes that leave a file without points holding points: the last
// one first, as each change puts its point first.
QList<ResumeChange> changesTo(const ResumePoints &points)
{
    // For points(0, 3) the changes come out as p2, p1, p0; applied in that order each goes to the
    // front, which leaves p0, p1, p2 as asked.
    QList<ResumeChange> changes;
    for (auto p = points.crbegin(); p != points.crend(); ++p)
        changes.append({ p->playlist, { p->song, p->ms } });
    return changes;
}

QByteArrayList entryTexts(int count)
{
    // Text twin of points(0, count): entry n names the same playlist and song, with 1000 ms, as
    // point(n).
    QByteArrayList out;
    for (int n = 0; n < count; ++n)
        out.append(entryText(n));
    return out;
}

} // namespace

// Data-driven QTest cases: each name_data slot adds columns and rows, and the slot of the same
// name runs once per row, taking the columns with QFETCH.
class TestResumePoints : public QObject {
    Q_OBJECT

private slots:
    void positionFits_data()
    {
        // From these rows, a position fits only if it is above zero and below every length that is
        // known, a length of zero or less counting as unknown; listedSeconds is in seconds, so 60
        // allows up to 59999 ms, and with neither length known nothing fits.
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("listedSeconds");
        QTest::addColumn<qint64>("deviceMs");
        QTest::addColumn<bool>("fits");
        QTest::newRow("inside both lengths") << qint64(30000) << qint64(60) << qint64(60000) << true;
        QTest::newRow("first millisecond") << qint64(1) << qint64(60) << qint64(60000) << true;
        QTest::newRow("at the start") << qint64(0) << qint64(60) << qint64(60000) << false;
        QTest::newRow("before the start") << qint64(-1) << qint64(60) << qint64(60000) << false;
        QTest::newRow("last ms by the device") << qint64(59999) << qint64(0) << qint64(60000) << true;
        QTest::newRow("at the device's end") << qint64(60000) << qint64(0) << qint64(60000) << false;
        QTest::newRow("last ms by the details") << qint64(59999) << qint64(60) << qint64(0) << true;
        QTest::newRow("at the details' end") << qint64(60000) << qint64(60) << qint64(0) << false;
        QTest::newRow("file became shorter") << qint64(90000) << qint64(60) << qint64(60000) << false;
        QTest::newRow("details shorter than the device")
            << qint64(45000) << qint64(40) << qint64(60000) << false;
        QTest::newRow("device shorter than the details")
            << qint64(45000) << qint64(60) << qint64(40000) << false;
        QTest::newRow("no length known") << qint64(1000) << qint64(0) << qint64(0) << false;
        QTest::newRow("device gives none") << qint64(1000) << qint64(60) << qint64(-1) << true;
        // 36,000,000 ms is ten hours, below both 40,000 s (40,000,000 ms) and the device's
        // 40,000,000 ms, so large values must be compared without losing range.
        QTest::newRow("many hours in") << qint64(36000000) << qint64(40000) << qint64(40000000) << true;
    }
    void positionFits()
    {
        QFETCH(qint64, ms);
        QFETCH(qint64, listedSeconds);
        QFETCH(qint64, deviceMs);
        QFETCH(bool, fits);
        QCOMPARE(tunvaro::positionFits(ms, listedSeconds, deviceMs), fits);
    }

    // The newest point goes first; the oldest beyond the bound goes.
    void boundAndOrder_data()
    {
        // The bound is 200 points. withPoint puts the added point first, drops any older point of
        // the same playlist, then cuts from the end; at 199 kept nothing goes, at 200 the last one
        // does.
        QTest::addColumn<ResumePoints>("before");
        QTest::addColumn<ResumePoint>("added");
        QTest::addColumn<ResumePoints>("after");
        QTest::newRow("into none") << ResumePoints {} << point(7) << ResumePoints { point(7) };
        ResumePoints grown199 { point(500) };
        grown199.append(points(0, 199));
        QTest::newRow("199 kept, one more") << points(0, 199) << point(500) << grown199;
        ResumePoints full { point(500) };
        full.append(points(0, 199));
        QTest::newRow("200 kept, the oldest goes") << points(0, 200) << point(500) << full;
        // An input already over the bound is cut too, so 201 points plus one still come out as
        // 200.
        QTest::newRow("201 given, cut to 200") << points(0, 201) << point(500) << full;
        ResumePoints moved { point(3, 42000), point(0), point(1), point(2), point(4) };
        QTest::newRow("known playlist moves first with its new point")
            << points(0, 5) << point(3, 42000) << moved;
        // Re-adding the playlist that sits last moves it to the front instead of making a 201st
        // entry, so no other point is lost.
        ResumePoints fullMoved { point(199, 5000) };
        fullMoved.append(points(0, 199));
        QTest::newRow("the oldest of 200 left again: nothing goes")
            << points(0, 200) << point(199, 5000) << fullMoved;
    }
    void boundAndOrder()
    {
        QFETCH(ResumePoints, before);
        QFETCH(ResumePoint, added);
        QFETCH(ResumePoints, after);
        QCOMPARE(withPoint(before, added), after);
    }

    // A player's changes applied to what another player left in the file:
    // the other's points stay, each changed playlist comes first as it was
    // changed last, a forgotten one goes.
    void changesOnTheFile_data()
    {
        // A ResumeChange with an empty SongPoint forgets its playlist; one with a song sets it.
        // Changes go in the order listed, each to the front of what is on disk, and the 200 bound
        // holds on the result.
        QTest::addColumn<ResumePoints>("onDisk");
        QTest::addColumn<QList<ResumeChange>>("changes");
        QTest::addColumn<ResumePoints>("after");
        const auto set = [](const ResumePoint &p) { return ResumeChange { p.playlist, { p.song, p.ms } }; };
        const auto forget = [](int n) { return ResumeChange { point(n).playlist, {} }; };
        QTest::newRow("nothing changed") << points(1, 2) << QList<ResumeChange> {} << points(1, 2);
        QTest::newRow("the other's points stay") << points(1, 2) << QList<ResumeChange> { set(point(0)) }
                                                 << ResumePoints { point(0), point(1), point(2) };
        QTest::newRow("its own older point replaced")
            << ResumePoints { point(1), point(0, 500) } << QList<ResumeChange> { set(point(0, 9000)) }
            << ResumePoints { point(0, 9000), point(1) };
        QTest::newRow("forgotten") << ResumePoints { point(1), point(0) } << QList<ResumeChange> { forget(0) }
                                   << ResumePoints { point(1) };
        QTest::newRow("forgotten where the file has none")
            << ResumePoints { point(1) } << QList<ResumeChange> { forget(0) } << ResumePoints { point(1) };
        // set(0) then set(1): the later change lands in front, so p1 comes before p0, and the
        // file's own p9 ends up last.
        QTest::newRow("in the order noted")
            << ResumePoints { point(9) } << QList<ResumeChange> { set(point(0)), set(point(1)) }
            << ResumePoints { point(1), point(0), point(9) };
        // A forget after a set in the same batch undoes it and leaves the file's own point
        // untouched.
        QTest::newRow("set, then forgotten")
            << ResumePoints { point(9) } << QList<ResumeChange> { set(point(0)), forget(0) }
            << ResumePoints { point(9) };
        ResumePoints full { point(500) };
        full.append(points(0, 199));
        QTest::newRow("a full file: the other's oldest goes")
            << points(0, 200) << QList<ResumeChange> { set(point(500)) } << full;
    }
    void changesOnTheFile()
    {
        QFETCH(ResumePoints, onDisk);
        QFETCH(QList<ResumeChange>, changes);
        QFETCH(ResumePoints, after);
        QCOMPARE(withChanges(onDisk, changes), after);
    }

    void forgetAndFind()
    {
        // withoutPlaylist and pointOf look playlists up by their exact path; an unknown one leaves
        // the list as it was and finds nothing.
        const ResumePoints kept = points(0, 3);
        QCOMPARE(withoutPlaylist(kept, point(1).playlist), (ResumePoints { point(0), point(2) }));
        QCOMPARE(withoutPlaylist(kept, QStringLiteral("/lists/other.plt")), kept);
        QCOMPARE(pointOf(kept, point(2).playlist), std::optional(point(2)));
        QCOMPARE(pointOf(kept, QStringLiteral("/lists/other.plt")), std::optional<ResumePoint>());
    }

    // Reading: the first 200 good points; anything else counts as empty,
    // and is told a file of ours, of a newer version or corrupt.
    void reading_data()
    {
        // state tells what the bytes were even when nothing came of them: a readable file is Ours
        // with its good points, a newer version is Newer with none, and anything else is Corrupt
        // with none.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ResumePoints>("expected");
        QTest::addColumn<KeptState>("state");
        QTest::newRow("one point") << fileOf({ entryText(0, "61500") }) << ResumePoints { point(0, 61500) }
                                   << KeptState::Ours;
        QTest::newRow("199 points") << fileOf(entryTexts(199)) << points(0, 199) << KeptState::Ours;
        QTest::newRow("200 points") << fileOf(entryTexts(200)) << points(0, 200) << KeptState::Ours;
        QTest::newRow("201 points: the first 200")
            << fileOf(entryTexts(201)) << points(0, 200) << KeptState::Ours;
        // No bytes at all count as Corrupt, unlike a file written with no points, which reads as
        // Ours (see writtenAndReadBack).
        QTest::newRow("empty file") << QByteArray() << ResumePoints {} << KeptState::Corrupt;
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << ResumePoints {}
                                 << KeptState::Corrupt;
        QTest::newRow("cut short") << fileOf({ entryText(0) }).chopped(3) << ResumePoints {}
                                   << KeptState::Corrupt;
        QTest::newRow("a list at the top")
            << QByteArray("[" + entryText(0) + "]") << ResumePoints {} << KeptState::Corrupt;
        // Version 2 gives no points at all rather than the ones it could parse; among the versions
        // tried only 1 is read.
        QTest::newRow("a newer version")
            << fileOf({ entryText(0) }, "2") << ResumePoints {} << KeptState::Newer;
        QTest::newRow("an older version")
            << fileOf({ entryText(0) }, "0") << ResumePoints {} << KeptState::Corrupt;
        QTest::newRow("a version that is no number")
            << fileOf({ entryText(0) }, "\"2\"") << ResumePoints {} << KeptState::Corrupt;
        QTest::newRow("no version") << QByteArray("{\"playlists\": [" + entryText(0) + "]}")
                                    << ResumePoints {} << KeptState::Corrupt;
        QTest::newRow("playlists not a list") << QByteArray("{\"tunvaro-resume\": 1, \"playlists\": 5}")
                                              << ResumePoints {} << KeptState::Corrupt;
        // Each bad entry is skipped on its own while the file stays Ours: a relative playlist
        // path, no song, ms as a string, zero, negative or 1e300. The entries with ms 1 and 1000
        // remain, in their order.
        const QByteArray relative = "{\"playlist\": \"p.plt\", \"song\": \"/music/s.mp3\", \"ms\": 5}";
        const QByteArray noSong = "{\"playlist\": \"/lists/q.plt\", \"ms\": 5}";
        QTest::newRow("bad points passed over") << fileOf({ relative, noSong, entryText(1, "\"5\""),
            entryText(2, "0"), entryText(3, "-4"), entryText(4, "1e300"), entryText(5, "1"), entryText(6) })
                                                << ResumePoints { point(5, 1), point(6) } << KeptState::Ours;
        // The largest whole number a double holds exactly, 2^53 - 1; past it
        // a position could not come back as written.
        QTest::newRow("the largest position kept") << fileOf({ entryText(7, "9007199254740991") })
                                                   << ResumePoints { point(7, 9007199254740991) } << KeptState::Ours;
        // The entry past 2^53 - 1 is passed over and the one after it is still read.
        QTest::newRow("one past the largest passed over")
            << fileOf({ entryText(7, "9007199254740992"), entryText(8) }) << ResumePoints { point(8) }
            << KeptState::Ours;
        // When a playlist comes twice the first entry wins, matching withPoint, which keeps the
        // newest point at the front.
        QTest::newRow("a playlist twice: the first") << fileOf({ entryText(3, "7000"), entryText(3, "9000") })
                                                     << ResumePoints { point(3, 7000) } << KeptState::Ours;
        // Entries that are a string or a number are passed over like other bad ones.
        QTest::newRow("a point not an object")
            << fileOf({ "\"text\"", "12", entryText(1) }) << ResumePoints { point(1) } << KeptState::Ours;
    }
    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ResumePoints, expected);
        QFETCH(KeptState, state);
        // resumePointsOf works on bytes alone, with no file, and returns the points with the state
        // beside them.
        const KeptRead<ResumePoints> read = resumePointsOf(bytes);
        QCOMPARE(read.value, expected);
        QCOMPARE(read.state, state);
    }

    // Whatever a path holds comes back as it was.
    void writtenAndReadBack()
    {
        // The paths hold quotes, a tab, a line break, a backslash, letters past ASCII and a
        // character beyond the 16-bit range, each of which the JSON text must escape or encode and
        // read back the same; the last point uses the largest position a double holds exactly.
        const ResumePoints kept {
            { QStringLiteral("/home/ann/\"quoted\" list.plt"), QStringLiteral("/m/tab\there.mp3"), 1 },
            { QStringLiteral("/home/ann/line\nbreak.plt"), QStringLiteral("/m/Café del Mar/ß.mp3"), 3599999 },
            { QStringLiteral("/x\\y.plt"), QStringLiteral("/m/🎵.wma"), 360000000 },
            { QStringLiteral("/largest.plt"), QStringLiteral("/m/long.mp3"), 9007199254740991 },
        };
        QCOMPARE(resumePointsOf(resumeBytesOf(kept)).value, kept);
        // The bytes of an empty list read back as Ours, so a file of no points is told apart from
        // a broken one.
        QCOMPARE(resumePointsOf(resumeBytesOf({})).state, KeptState::Ours);
    }

    // What is kept as a playlist is left; nullopt keeps what was kept.
    void leftPoint_data()
    {
        // From the rows: playedMs is where the open song is now, -1 when it is not playing;
        // stoppedAt is where a stop left a song and resumeAt where the playlist waits to resume. A
        // result holding an empty SongPoint leaves no point for the playlist, while nullopt leaves
        // the kept point alone.
        QTest::addColumn<qint64>("playedMs");
        QTest::addColumn<QString>("song");
        QTest::addColumn<SongPoint>("stoppedAt");
        QTest::addColumn<SongPoint>("resumeAt");
        QTest::addColumn<std::optional<SongPoint>>("kept");
        const QString a = QStringLiteral("/m/a.mp3");
        const QString b = QStringLiteral("/m/b.mp3");
        const SongPoint none;
        QTest::newRow("playing") << qint64(61234) << a << none << none
                                 << std::optional(SongPoint { a, 61234 });
        // While a song plays, its own position wins over any older stop or resume point.
        QTest::newRow("playing, an older stop beside")
            << qint64(5000) << a << SongPoint { a, 9000 } << SongPoint { a, 1000 }
            << std::optional(SongPoint { a, 5000 });
        // A position of 0 is no place to resume, as positionFits also says, so the point is
        // cleared even though a resume point waits.
        QTest::newRow("open at its very start")
            << qint64(0) << a << none << SongPoint { a, 1000 } << std::optional(none);
        QTest::newRow("open 1 ms in") << qint64(1) << a << none << none << std::optional(SongPoint { a, 1 });
        QTest::newRow("stopped") << qint64(-1) << a << SongPoint { a, 42000 } << none
                                 << std::optional(SongPoint { a, 42000 });
        // A stop point on another song than the one now open no longer applies, so the point is
        // cleared.
        QTest::newRow("stopped, then moved to another song")
            << qint64(-1) << b << SongPoint { a, 42000 } << none << std::optional(none);
        // A resume point waits on the open song that has not played yet, so the point kept before
        // is left as it is.
        QTest::newRow("reopened, not played yet")
            << qint64(-1) << a << none << SongPoint { a, 30000 } << std::optional<SongPoint>();
        QTest::newRow("nothing open, nothing waits")
            << qint64(-1) << a << none << none << std::optional(none);
        QTest::newRow("no song at all") << qint64(-1) << QString() << none << none << std::optional(none);
    }
    void leftPoint()
    {
        QFETCH(qint64, playedMs);
        QFETCH(QString, song);
        QFETCH(SongPoint, stoppedAt);
        QFETCH(SongPoint, resumeAt);
        QFETCH(std::optional<SongPoint>, kept);
        QCOMPARE(tunvaro::leftPoint(playedMs, song, stoppedAt, resumeAt), kept);
    }

    void playlistKey()
    {
        // Keys are absolute cleaned paths: ".." and doubled slashes are taken out, a relative path
        // is put under the current directory, and an empty path stays empty, so one playlist
        // reached two ways gets one point.
        QCOMPARE(playlistKeyOf(QStringLiteral("/lists/old/../a.plt")), QStringLiteral("/lists/a.plt"));
        QCOMPARE(playlistKeyOf(QStringLiteral("/lists//a.plt")), QStringLiteral("/lists/a.plt"));
        QCOMPARE(playlistKeyOf(QStringLiteral("a.plt")), QDir::currentPath() + QStringLiteral("/a.plt"));
        QCOMPARE(playlistKeyOf(QString()), QString());
    }

    // A resume file that cannot be read counts as empty, and never holds
    // the reader on a named pipe.
    void unreadableFile_data()
    {
        // expected is how many points readResumeFile returns. A row of kind "missing" creates
        // nothing, as no branch below matches it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qsizetype>("expected");
        QTest::newRow("missing") << "missing" << qsizetype(0);
        QTest::newRow("a folder") << "folder" << qsizetype(0);
        QTest::newRow("a named pipe") << "pipe" << qsizetype(0);
        // A file of exactly MaxResumeFileBytes is still read; one byte more is not read at all and
        // counts as empty.
        QTest::newRow("largest read") << "largest" << qsizetype(1);
        QTest::newRow("one byte too large") << "too large" << qsizetype(0);
        QTest::newRow("corrupt") << "corrupt" << qsizetype(0);
    }
    void unreadableFile()
    {
        QFETCH(QString, kind);
        QFETCH(qsizetype, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("resume.json"));
        // Padded with spaces after the JSON to the size the row wants.
        const QByteArray one = fileOf({ entryText(0) });
        // The padding is spaces after the closing brace, which JSON allows, so the largest file
        // still parses to its one point; size must be at least one's own size.
        const auto padded = [&one](qint64 size) { return one + QByteArray(size - one.size(), ' '); };
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (kind == QLatin1String("pipe"))
            QVERIFY(makeNamedPipe(path));
        else if (kind == QLatin1String("largest"))
            QVERIFY(writeFile(path, padded(MaxResumeFileBytes)));
        else if (kind == QLatin1String("too large"))
            QVERIFY(writeFile(path, padded(MaxResumeFileBytes + 1)));
        else if (kind == QLatin1String("corrupt"))
            QVERIFY(writeFile(path, one.left(one.size() / 2)));
        // Wakes a reader stuck on the pipe, so the row fails instead of hanging.
        std::unique_ptr<PipeWatchdog> watchdog;
        // The watchdog waits two seconds on the pipe; fired() below tells whether it had to wake
        // the reader.
        if (kind == QLatin1String("pipe"))
            watchdog = std::make_unique<PipeWatchdog>(path, std::chrono::seconds(2));
        QCOMPARE(readResumeFile(path).value.size(), expected);
        if (watchdog)
            QVERIFY(!watchdog->fired());
    }

    void writeMakesTheFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Neither folder, state nor tunvaro, exists yet; changeResumeFile returns an empty string
        // when it succeeds.
        const QString path = dir.filePath(QStringLiteral("state/tunvaro/resume.json"));
        QCOMPARE(changeResumeFile(path, changesTo(points(0, 3))), QString());
        QCOMPARE(readResumeFile(path).value, points(0, 3));
        // A second change on the existing file keeps its points and puts the new one first.
        QCOMPARE(changeResumeFile(path, changesTo(points(5, 1))), QString());
        QCOMPARE(readResumeFile(path).value, points(5, 1) + points(0, 3));
        // Nothing but the file is left beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("state/tunvaro"))).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("resume.json") });
    }

    // A write that fails part-way leaves the file as it was. The process
    // may write files of no more than a few bytes while it runs, so the new
    // file's write fails as on a full disk (root writes past permissions).
    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("resume.json"));
        const QByteArray old = fileOf({ entryText(0) });
        QVERIFY(writeFile(path, old));
        const ResumePoints many = points(0, 50);
        // The 50 points are more than four times the old file, so writing them must pass the limit
        // set below at twice the old size.
        QVERIFY(resumeBytesOf(many).size() > old.size() * 4);

        rlimit before {};
        // RLIMIT_FSIZE caps the size of files the process may write; SIGXFSZ is ignored so that
        // going past the cap makes the write fail with an error instead of ending the process.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto previousSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = static_cast<rlim_t>(old.size() * 2);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString failure = changeResumeFile(path, changesTo(many));
        // The limit and the signal are put back before any check, since a failed QVERIFY or
        // QCOMPARE returns from the slot and would leave them set for the tests after it.
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, previousSignal);

        // The error text is non-empty, the file holds the old bytes, and no half-written file is
        // left beside it.
        QVERIFY(!failure.isEmpty());
        QCOMPARE(contents(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("resume.json") });
    }

    void writeWhereNoFolderCanBe()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A plain file stands where the first folder of the path would go, so no folder can be
        // made; the call must report it and leave the file's one byte as it was.
        const QString file = dir.filePath(QStringLiteral("plain"));
        QVERIFY(writeFile(file, "x"));
        QVERIFY(!changeResumeFile(file + QStringLiteral("/tunvaro/resume.json"), changesTo(points(0, 1)))
                     .isEmpty());
        QCOMPARE(contents(file), QByteArray("x"));
    }
};

// Builds main with a QCoreApplication and no GUI, then runs every private slot.
QTEST_GUILESS_MAIN(TestResumePoints)
#include "tst_resumepoints.moc"
