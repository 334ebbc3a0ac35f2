// Cue tracks in other programs' playlists: which locations name a track,
// the tracks a playlist's locations name, and a cue sheet opened as a
// playlist.
#include "core/otherplayliststracks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;

Q_DECLARE_METATYPE(std::optional<tunvaro::TrackLocation>)

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A sheet of one file with tracks 1, 2 and 999, the last faulty track 3 (no
// INDEX 01) left out.
const QByteArray Sheet = "PERFORMER \"Ann\"\n"
                         "FILE \"album.wav\" WAVE\n"
                         "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 01:00:00\n"
                         "  TRACK 03 AUDIO\n    TITLE \"Broken\"\n"
                         "  TRACK 999 AUDIO\n    TITLE \"Last\"\n    INDEX 01 02:00:00\n";

// What a row is expected to be, written out by hand.
struct Expected {
    QString name;
    QString sheet;
    int number;
    QString title;
};

void compareRow(const TrackOfRow &row, const Expected &expected)
{
    QCOMPARE(row.name, expected.name);
    QVERIFY(row.track);
    QCOMPARE(row.track->sheet, expected.sheet);
    QCOMPARE(row.track->number, expected.number);
    QCOMPARE(row.track->title, expected.title);
}

} // namespace

class TestOtherPlaylistsTracks : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder; // ends with "/"

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/");
        // The sheet was written for album.wav; the album is a FLAC now.
        QVERIFY(writeFile(m_folder + QStringLiteral("Album.cue"), Sheet));
        QVERIFY(writeFile(m_folder + QStringLiteral("album.flac"), QByteArray()));
        QVERIFY(QFile::copy(QStringLiteral(TUNVARO_FIXTURES_DIR "/cuesheets/embedded.flac"),
            m_folder + QStringLiteral("embedded.flac")));
    }

    void location_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<std::optional<TrackLocation>>("track");
        const auto track = [](const char *path, int number) {
            return std::optional(TrackLocation { QString::fromUtf8(path), number });
        };
        const std::optional<TrackLocation> none;
        QTest::newRow("sheet, track 3") << "/m/Album.cue?3" << track("/m/Album.cue", 3);
        QTest::newRow("track 1") << "/m/Album.cue?1" << track("/m/Album.cue", 1);
        QTest::newRow("track 999") << "/m/Album.cue?999" << track("/m/Album.cue", 999);
        QTest::newRow("leading zeros") << "/m/Album.cue?007" << track("/m/Album.cue", 7);
        QTest::newRow("track 0") << "/m/Album.cue?0" << none;
        QTest::newRow("track 1000") << "/m/Album.cue?1000" << none;
        QTest::newRow("four digits of 999") << "/m/Album.cue?0999" << none;
        QTest::newRow("no number") << "/m/Album.cue?" << none;
        QTest::newRow("not a number") << "/m/Album.cue?3a" << none;
        QTest::newRow("sign") << "/m/Album.cue?+3" << none;
        QTest::newRow("no mark") << "/m/Album.cue" << none;
        QTest::newRow("sheet in capitals") << "/m/A.CUE?2" << track("/m/A.CUE", 2);
        QTest::newRow("sheet inside a FLAC") << "/m/Image.flac?12" << track("/m/Image.flac", 12);
        QTest::newRow("sheet inside a WavPack") << "/m/Image.WV?1" << track("/m/Image.WV", 1);
        QTest::newRow("neither a sheet nor a sound file") << "/m/notes.txt?3" << none;
        QTest::newRow("a mark earlier in the path") << "/m/a?b/Album.cue?4" << track("/m/a?b/Album.cue", 4);
        QTest::newRow("a sheet's name as a folder") << "/m/x.cue/?4" << none;
    }
    void location()
    {
        QFETCH(QString, location);
        QFETCH(std::optional<TrackLocation>, track);
        QCOMPARE(trackLocationOf(location), track);
        if (track)
            QCOMPARE(trackLocationText(*track), track->path + QStringLiteral("?%1").arg(track->number));
    }

    // The tracks a playlist's rows name: found in their sheet, which is read
    // once however many rows name it; a sheet that is missing or lacks the
    // track keeps the row as a track named by the sheet, so nothing is lost
    // on a later save.
    void rows()
    {
        const QString sheet = m_folder + QStringLiteral("Album.cue");
        const QStringList paths { sheet + QStringLiteral("?2"), m_folder + QStringLiteral("plain.mp3"),
            sheet + QStringLiteral("?999"), sheet + QStringLiteral("?3"),
            m_folder + QStringLiteral("Gone.cue?4"), m_folder + QStringLiteral("Image.flac?5"),
            sheet + QStringLiteral("?1"), m_folder + QStringLiteral("embedded.flac?2"),
            m_folder + QStringLiteral("embedded.flac?3") };
        int asked = 0;
        const TrackRows rows = trackRowsOf(paths, [&asked] { return ++asked > 0; });
        QCOMPARE(rows.size(), 8);
        QVERIFY(!rows.contains(1));
        compareRow(rows.value(0),
            { QStringLiteral("album.flac"), QStringLiteral("Album.cue"), 2, QStringLiteral("Two") });
        compareRow(rows.value(2),
            { QStringLiteral("album.flac"), QStringLiteral("Album.cue"), 999, QStringLiteral("Last") });
        compareRow(rows.value(3), { QStringLiteral("Album.cue"), QStringLiteral("Album.cue"), 3, QString() });
        compareRow(rows.value(4), { QStringLiteral("Gone.cue"), QStringLiteral("Gone.cue"), 4, QString() });
        compareRow(rows.value(5), { QStringLiteral("Image.flac"), QString(), 5, QString() });
        compareRow(rows.value(6),
            { QStringLiteral("album.flac"), QStringLiteral("Album.cue"), 1, QStringLiteral("One") });
        // The sheet a FLAC keeps inside gives its track; a track it lacks
        // stays named by the file.
        compareRow(rows.value(7), { QStringLiteral("embedded.flac"), QString(), 2, QStringLiteral("Two") });
        QCOMPARE(rows.value(7).track->startMs, 266);
        compareRow(rows.value(8), { QStringLiteral("embedded.flac"), QString(), 3, QString() });
        QCOMPARE(rows.value(0).track->performer, QStringLiteral("Ann"));
        QCOMPARE(rows.value(2).track->startMs, 120000);
        // Album.cue, Gone.cue, Image.flac and embedded.flac: each sheet
        // looked for once.
        QCOMPARE(asked, 4);
        // Stopped before the first sheet: nothing read.
        QVERIFY(trackRowsOf(paths, [] { return false; }).isEmpty());
    }

    // A cue sheet opened as a playlist: its tracks in sheet order, named by
    // their locations, and why a track was left out.
    void sheetPlaylist()
    {
        const SheetPlaylist playlist = sheetPlaylistAt(m_folder + QStringLiteral("./Album.cue"));
        const QString sheet = m_folder + QStringLiteral("Album.cue");
        QCOMPARE(playlist.paths,
            (QStringList { sheet + QStringLiteral("?1"), sheet + QStringLiteral("?2"),
                sheet + QStringLiteral("?999") }));
        QCOMPARE(playlist.tracks.size(), 3);
        compareRow(playlist.tracks.value(0),
            { QStringLiteral("album.flac"), QStringLiteral("Album.cue"), 1, QStringLiteral("One") });
        compareRow(playlist.tracks.value(2),
            { QStringLiteral("album.flac"), QStringLiteral("Album.cue"), 999, QStringLiteral("Last") });
        QCOMPARE(playlist.problems.size(), 1);
        QVERIFY2(playlist.problems.constFirst().contains(QStringLiteral("INDEX 01")),
            qPrintable(playlist.problems.constFirst()));
    }

    // A sheet that cannot be read, or holds no track, gives no playlist and
    // says why.
    void noSheetPlaylist_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // null: no such file
        QTest::addColumn<bool>("saysWhy");
        QTest::newRow("missing") << "missing.cue" << QByteArray() << true;
        // Nothing in it is faulty: the caller says it names nothing to play.
        QTest::newRow("no track") << "empty.cue" << QByteArray("REM nothing here\n") << false;
        QTest::newRow("larger than a sheet can be")
            << "huge.cue" << QByteArray(4 * 1024 * 1024 + 1, 'x') << true;
    }
    void noSheetPlaylist()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = m_folder + name;
        if (!bytes.isNull())
            QVERIFY(writeFile(path, bytes));
        const SheetPlaylist playlist = sheetPlaylistAt(path);
        QVERIFY(playlist.paths.isEmpty());
        QVERIFY(playlist.tracks.isEmpty());
        QTEST(!playlist.problems.isEmpty(), "saysWhy");
    }
};

QTEST_MAIN(TestOtherPlaylistsTracks)
#include "tst_otherplayliststracks.moc"
