// Cue tracks in the playlist, on the whole player with a recording device:
// each plays its part of the album's file, shows its own details and
// totals, goes on to the next track by the device's offer with that part,
// and plays on from where it was left by its own song path.
#include "core/trackdetails.h"
#include "transportrig.h"

#include <QLabel>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// Album.flac of 10 minutes holds three songs: 0-3'20", 3'20"-6'40", and
// 6'40" to the end of the file.
EntryList albumTracks()
{
    SheetTrack one;
    one.sheet = QStringLiteral("Album.cue");
    one.number = 1;
    one.title = QStringLiteral("One");
    one.performer = QStringLiteral("Guest");
    one.date = QStringLiteral("2001");
    one.startMs = 0;
    one.endMs = 200'000;
    SheetTrack two = one;
    two.number = 2;
    two.title = QStringLiteral("Two");
    two.performer.clear();
    two.date.clear();
    two.startMs = 200'000;
    two.endMs = 400'000;
    two.trackGain = -3.5;
    SheetTrack three = two;
    three.number = 3;
    three.title = QStringLiteral("Three");
    three.startMs = 400'000;
    three.endMs = -1;
    three.trackGain.reset();
    const QString file = QStringLiteral("Album.flac");
    return { TrackEntry(1, file, one), TrackEntry(1, file, two), TrackEntry(1, file, three) };
}

struct AlbumRig : TransportRig {
    AlbumRig()
        : TransportRig({ QStringLiteral("Album.flac") }, QStringLiteral("0.10.00"), QStringLiteral("200000"))
    {
        Form1 &f = form();
        f.playlist.setEntries(albumTracks());
        player.player->playlistEditing().RefreshPlaylistTotals();
        f.ShowPlaylistCount();
        player.settle();
    }
    QString openOf(const QString &span) const
    {
        return QStringLiteral("open ") + quotedArgument(folder + QStringLiteral("Album.flac"))
            + QStringLiteral(" type MPEGVideo Alias MP3Play") + span + QStringLiteral(" Wait");
    }
};

} // namespace

class TestCueTracks : public QObject {
    Q_OBJECT

private slots:
    // The open names the track's part of the file, and its gain when the
    // sheet gives one; the window shows the track and its details.
    void playsItsPart_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("span");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("duration");
        QTest::newRow("first track, the sheet's performer and date") << 0 << " to 200000"
                                                                     << "File nr.1 - Album.flac 01. One"
                                                                     << "Artist: Guest"
                                                                     << "Year: 2001"
                                                                     << " 3' 20\"";
        QTest::newRow("a track inside the file, with its gain") << 1 << " from 200000 to 400000 gain -3.50"
                                                                << "File nr.2 - Album.flac 02. Two"
                                                                << "Artist: Ann"
                                                                << "Year: 1999"
                                                                << " 3' 20\"";
        QTest::newRow("the last track, to the end of the file") << 2 << " from 400000"
                                                                << "File nr.3 - Album.flac 03. Three"
                                                                << "Artist: Ann"
                                                                << "Year: 1999"
                                                                << " 3' 20\"";
    }
    void playsItsPart()
    {
        QFETCH(int, index);
        QFETCH(QString, span);
        QFETCH(QString, caption);
        QFETCH(QString, artist);
        QFETCH(QString, year);
        QFETCH(QString, duration);
        AlbumRig rig;
        rig.play(index);
        QVERIFY2(
            rig.device->commands.contains(rig.openOf(span)), qPrintable(rig.device->commands.join(u'|')));
        Form1 &f = rig.form();
        QCOMPARE(f.TxtFile->text(), caption);
        QCOMPARE(f.txtArtist->text(), artist);
        QCOMPARE(f.txtYear->text(), year);
        QCOMPARE(f.Durata->text(), duration);
        QCOMPARE(f.state.CurrentSong, rig.folder + QStringLiteral("Album.cue?") + QString::number(index + 1));
    }

    // Three tracks of 3'20" each: the playlist's total is ten minutes, not
    // three times the file's.
    void totalsCountEachTrack()
    {
        AlbumRig rig;
        QCOMPARE(rig.form().DuPlist->text(), QStringLiteral("Tot.Time=  10' 0\""));
    }

    // While a track plays, the device is offered the next track of the same
    // file with its part, and the clock takes the device's going on as the
    // next entry.
    void offersTheNextTrack()
    {
        AlbumRig rig;
        rig.device->acceptOffers = true;
        rig.play(0);
        QVERIFY(!rig.device->offers.isEmpty());
        QCOMPARE(rig.device->offers.constLast(), rig.folder + QStringLiteral("Album.flac"));
        QCOMPARE(rig.device->offeredSpans.constLast(), (PlaySpan { 200'000, 400'000, -3.5 }));
        rig.device->chained = 1;
        rig.tick();
        QCOMPARE(int(rig.state().CurrentIndex), 1);
        QCOMPARE(rig.form().TxtFile->text(), QStringLiteral("File nr.2 - Album.flac 02. Two"));
        QCOMPARE(rig.device->offeredSpans.constLast(), (PlaySpan { 400'000, -1, std::nullopt }));
    }

    // A song left inside a track plays on from there only in that track:
    // the point names the track, not the file all three share.
    void resumesInsideItsTrack_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("play");
        QTest::newRow("the track left") << "Album.cue?2"
                                        << "play MP3Play from 50000";
        QTest::newRow("another track of the file") << "Album.cue?1"
                                                   << "play MP3Play";
        QTest::newRow("the file itself") << "Album.flac"
                                         << "play MP3Play";
    }
    void resumesInsideItsTrack()
    {
        QFETCH(QString, song);
        QFETCH(QString, play);
        AlbumRig rig;
        rig.state().ResumeAt = SongPoint { rig.folder + song, 50'000 };
        rig.play(1);
        QCOMPARE(playCommands(rig.device->commands), QStringList { play });
    }

    // Stop inside a track keeps the point under the track's song path.
    void stopKeepsTheTrack()
    {
        AlbumRig rig;
        rig.play(1);
        rig.device->position = 12'000;
        rig.act(QStringLiteral("stop"));
        QCOMPARE(rig.state().StoppedAt, (SongPoint { rig.folder + QStringLiteral("Album.cue?2"), 12'000 }));
    }

    // Deleting another track of the file that plays is not refused as
    // deleting the song that plays would be.
    void anotherTrackOfThePlayingFileCanGo()
    {
        AlbumRig rig;
        rig.play(0);
        rig.form().selectPlaylistEntry(2);
        rig.player.player->playlistEditing().Form_KeyDown(46, 0);
        rig.player.settle();
        QCOMPARE(rig.form().playlist.count(), 2);
    }
};

QTEST_MAIN(TestCueTracks)
#include "tst_cuetracks.moc"
