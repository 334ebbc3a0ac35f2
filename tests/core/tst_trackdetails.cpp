// What the player shows of a cue track (its row's text and its details, made
// from its sound file's) and the one path a song is kept by.
#include "core/trackdetails.h"

#include <QTest>

using namespace tunvaro;

namespace {

// Builds a track of "Album.cue" with only its number and span set. An endMs of -1 marks a track
// that runs to the end of its file.
SheetTrack track(int number, qint64 startMs, qint64 endMs)
{
    SheetTrack t;
    t.sheet = QStringLiteral("Album.cue");
    t.number = number;
    t.startMs = startMs;
    t.endMs = endMs;
    return t;
}

// Sets exists and the three fields that details compares.
FileInfo fileOf(const QString &duration, const QString &artist, const QString &year)
{
    FileInfo info;
    info.exists = true;
    info.duration = duration;
    info.artist = artist;
    info.year = year;
    return info;
}

} // namespace

class TestTrackDetails : public QObject {
    Q_OBJECT

private slots:
    void shownText_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("text");
        SheetTrack titled = track(3, 0, -1);
        titled.title = QStringLiteral("Song Title");
        QTest::newRow("whole file") << Entry { 7, QStringLiteral("Take Five.mp3") }
                                    << QStringLiteral("07-Take Five.mp3");
        // A track's text is its file's entry text, then a space and the track number padded to two
        // digits, then ". " and the title when there is one.
        QTest::newRow("track") << TrackEntry(7, QStringLiteral("Album.flac"), titled)
                               << QStringLiteral("07-Album.flac 03. Song Title");
        QTest::newRow("track without a title") << TrackEntry(7, QStringLiteral("Album.flac"),
            track(12, 0, -1)) << QStringLiteral("07-Album.flac 12");
        // Padding is to two digits only, so 999 and a three-digit folder keep every digit.
        QTest::newRow("track 999 past folder 99")
            << TrackEntry(131, QStringLiteral("A.wv"), track(999, 0, -1)) << QStringLiteral("131-A.wv 999");
    }
    void shownText()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, text);
        QCOMPARE(TextOfEntry(entry), text);
    }

    void songPath_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("path");
        SheetTrack inside = track(4, 0, -1);
        // An empty sheet name makes the sheet count as part of the sound file itself.
        inside.sheet.clear();
        QTest::newRow("whole file") << Entry { 1, QStringLiteral("a.mp3") } << QStringLiteral("/m/a.mp3");
        // The path is the folder, then the sheet's name (or the sound file's own name when the
        // sheet name is empty), then '?' and the track number.
        QTest::newRow("track of a sheet beside the file") << TrackEntry(1, QStringLiteral("Album.flac"),
            track(3, 0, -1)) << QStringLiteral("/m/Album.cue?3");
        QTest::newRow("track of a sheet inside the file")
            << TrackEntry(1, QStringLiteral("Album.flac"), inside) << QStringLiteral("/m/Album.flac?4");
    }
    void songPath()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, path);
        QCOMPARE(SongPathOf(QStringLiteral("/m/"), entry), path);
        // This second form takes the sound file's full path and the track, and must give the same
        // path as the first. For the whole-file row it must return the file's path as given.
        QCOMPARE(SongPathOf(QStringLiteral("/m/") + entry.name, entry.track.get()), path);
    }

    void details_data()
    {
        QTest::addColumn<FileInfo>("file");
        QTest::addColumn<SheetTrack>("track");
        QTest::addColumn<FileInfo>("expected");
        const FileInfo album
            = fileOf(QStringLiteral("0.40.00"), QStringLiteral("Band"), QStringLiteral("1999"));

        // 390.4 s - 185 s is 205.4 s, which is 3 min 25 s and shows as "0.03.25". The artist and
        // year are taken from the file.
        SheetTrack second = track(2, 185'000, 390'400);
        QTest::newRow("span, the file's artist and year")
            << album << second
            << fileOf(QStringLiteral("0.03.25"), QStringLiteral("Band"), QStringLiteral("1999"));
        // 205.5 s rounds up, 205.499 s down.
        QTest::newRow("half a second rounds up")
            << album << track(2, 0, 205'500)
            << fileOf(QStringLiteral("0.03.26"), QStringLiteral("Band"), QStringLiteral("1999"));
        QTest::newRow("just under half a second rounds down")
            << album << track(2, 0, 205'499)
            << fileOf(QStringLiteral("0.03.25"), QStringLiteral("Band"), QStringLiteral("1999"));
        // The last track: 40 minutes less 37 min 30.9 s is 2 min 30 s, the
        // start's part of a second not counted twice.
        QTest::newRow("last track runs to the file's end")
            << album << track(9, 2'250'900, -1)
            << fileOf(QStringLiteral("0.02.30"), QStringLiteral("Band"), QStringLiteral("1999"));
        // Without the file's duration, a last track cannot have one either. The artist still
        // carries over, and the empty year stays empty.
        QTest::newRow("last track of a file without a duration") << fileOf(QString(), QStringLiteral("Band"),
            QString()) << track(9, 60'000, -1) << fileOf(QString(), QStringLiteral("Band"), QString());
        // This track starts at 2400 s, which is the file's whole 40 minutes, so no span is left
        // and the duration is empty.
        QTest::newRow("last track starting past the file's end")
            << album << track(9, 2'400'000, -1)
            << fileOf(QString(), QStringLiteral("Band"), QStringLiteral("1999"));

        SheetTrack named = track(1, 0, 60'000);
        named.performer = QStringLiteral("Guest");
        named.date = QStringLiteral("2003-08-30");
        // The sheet's performer replaces the file's artist, and the year 2003 is taken from the
        // date 2003-08-30.
        QTest::newRow("the sheet's performer and date win")
            << album << named
            << fileOf(QStringLiteral("0.01.00"), QStringLiteral("Guest"), QStringLiteral("2003"));
        SheetTrack oddDate = named;
        oddDate.date = QStringLiteral("May 2003");
        // "May 2003" yields no year, so the file's 1999 stays. The performer still wins.
        QTest::newRow("a date without a year leaves the file's")
            << album << oddDate
            << fileOf(QStringLiteral("0.01.00"), QStringLiteral("Guest"), QStringLiteral("1999"));
        // For a file that does not exist, the result is an empty FileInfo, whatever the track
        // holds.
        QTest::newRow("missing file") << FileInfo {} << named << FileInfo {};
    }
    void details()
    {
        QFETCH(FileInfo, file);
        QFETCH(SheetTrack, track);
        QFETCH(FileInfo, expected);
        const FileInfo info = TrackDetails(file, track);
        // FileInfo is compared field by field, on the four fields the rows set.
        QCOMPARE(info.exists, expected.exists);
        QCOMPARE(info.duration, expected.duration);
        QCOMPARE(info.artist, expected.artist);
        QCOMPARE(info.year, expected.year);
    }
};

QTEST_APPLESS_MAIN(TestTrackDetails)
#include "tst_trackdetails.moc"
