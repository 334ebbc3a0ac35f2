// A reopened playlist plays on from where its song was left: what the player
// keeps as it leaves a playlist (closing, another playlist, Stop), and what
// the next run's Play sends the device.
#include "core/keptrounds.h"
#include "core/resumepoints.h"
#include "desktop/mediaplayer.h"
#include "devicecommands.h"
#include "filebytes.h"
#include "namedpipe.h"
#include "playerrig.h"
#include "routines/folders.h"
#include "ui/form3.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// One run of the player with fake device and details, keeping its points in
// resumeFile. The songs are three minutes long by their details.
struct Run {
    Run(const QString &resumeFile, const QStringList &songs, const QString &roundsFile = QString())
        : rig(nullptr, nullptr, resumeFile, QString(), roundsFile)
    {
        for (const QString &song : songs)
            rig.details->add(song, QStringLiteral("0.03.00"));
    }
    void open(const QString &playlist) { rig.openPlaylist(playlist); }
    void play() { rig.pressPlay(); }
    void close() { rig.closeWindow(); }
    // The play commands sent, in order.
    QStringList plays() const { return playCommands(rig.device->commands); }
    PlayerState &state() { return rig.form().state; }

    PlayerRig rig;
};

// A resume file as the player writes it, by hand.
QByteArray resumeFileOf(const QString &playlist, const QString &song, qint64 ms)
{
    return "{\"tunvaro-resume\": 1, \"playlists\": [{\"playlist\": \"" + playlist.toUtf8()
        + "\", \"song\": \"" + song.toUtf8() + "\", \"ms\": " + QByteArray::number(ms) + "}]}";
}

} // namespace

class TestResume : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_songs; // the folder of a.mp3 and b.mp3, ending with "/"
    QString m_resume; // the resume file of the test under way
    QString m_list; // a playlist of a.mp3 and b.mp3 restarting at a.mp3
    QString m_other; // another one, restarting at b.mp3

    QString song(const char *name) const { return m_songs + QString::fromUtf8(name); }
    QStringList songs() const { return { song("a.mp3"), song("b.mp3") }; }
    QByteArray playlistBytes(const char *header) const
    {
        return QByteArray("@ 01-") + header + "\r\n# 01-" + QFile::encodeName(m_songs)
            + "\r\n$ 01-a.mp3\r\n$ 01-b.mp3\r\n";
    }
    ResumePoints kept() const { return readResumeFile(m_resume).value; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("songs")));
        m_songs = m_dir.filePath(QStringLiteral("songs/"));
        // The device routine opens only files that are there.
        QVERIFY(writeFile(song("a.mp3"), "ID3"));
        QVERIFY(writeFile(song("b.mp3"), "ID3"));
        m_list = m_dir.filePath(QStringLiteral("list.plt"));
        m_other = m_dir.filePath(QStringLiteral("other.plt"));
    }
    // Each test starts with no resume file and the playlists as written
    // here (the save on closing may have written them since).
    void init()
    {
        static int n = 0;
        m_resume = m_dir.filePath(QStringLiteral("state%1/tunvaro/resume.json").arg(++n));
        QVERIFY(QDir().mkpath(QFileInfo(m_resume).absolutePath()));
        QVERIFY(writeFile(m_list, playlistBytes("a.mp3")));
        QVERIFY(writeFile(m_other, playlistBytes("b.mp3")));
    }

    // Closed while the song plays; the next run's Play goes on from there.
    void closedWhilePlaying()
    {
        {
            Run run(m_resume, songs());
            run.open(m_list);
            run.play();
            QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play") });
            run.rig.device->position = 61234;
            run.close();
        }
        QCOMPARE(kept(), (ResumePoints { { m_list, song("a.mp3"), 61234 } }));

        Run run(m_resume, songs());
        run.open(m_list);
        QCOMPARE(run.plays(), QStringList());
        run.play();
        QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play from 61234") });
        // The clock starts at the point (a tick may have come since).
        QVERIFY(run.state().ElapsedSeconds >= 61.0 && run.state().ElapsedSeconds < 62.0);
        // Once: the next open of the song plays it from its start.
        run.rig.player->transport().comStop_Click();
        run.rig.device->commands.clear();
        run.play();
        QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play") });
    }

    // A playlist left while shuffling keeps its round beside the points; a
    // reopened playlist goes on with it when Shuffle is checked, unless its
    // entries changed outside the player meanwhile.
    void shuffleRoundGoesOn()
    {
        const QString rounds = QFileInfo(m_resume).absolutePath() + QStringLiteral("/rounds");
        {
            Run run(m_resume, songs(), rounds);
            run.open(m_list);
            // a.mp3, the current entry, counts as played.
            run.rig.form().mShuffle->setChecked(true);
            run.play();
            run.close();
        }
        const KeptRounds kept = readRoundsFile(rounds).value;
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.constFirst().playlist, m_list);
        QCOMPARE(kept.constFirst().rows, 2);
        QCOMPARE(kept.constFirst().played, QList<quint32> { 0 });
        QCOMPARE(kept.constFirst().fingerprint, playlistFingerprint(songs()));
        {
            Run run(m_resume, songs(), rounds);
            run.rig.form().mShuffle->setChecked(true);
            run.open(m_list);
            QCOMPARE(run.rig.form().order.round().playedRows(), QList<quint32> { 0 });
            // The round goes on with the only entry not played.
            QCOMPARE(run.rig.form().order.next(0, 2, false), 1);
            run.rig.form().mShuffle->setChecked(false);
            run.close();
        }
        // Left without Shuffle: the round is forgotten.
        QVERIFY(readRoundsFile(rounds).value.isEmpty());
    }

    void changedPlaylistStartsANewRound()
    {
        const QString rounds = QFileInfo(m_resume).absolutePath() + QStringLiteral("/rounds");
        {
            Run run(m_resume, songs(), rounds);
            run.open(m_list);
            run.rig.form().mShuffle->setChecked(true);
            run.close();
        }
        QCOMPARE(readRoundsFile(rounds).value.size(), 1);
        // The same two songs, the other way round.
        QVERIFY(writeFile(m_list,
            QByteArray("@ 01-a.mp3\r\n# 01-") + QFile::encodeName(m_songs)
                + "\r\n$ 01-b.mp3\r\n$ 01-a.mp3\r\n"));
        Run run(m_resume, songs(), rounds);
        run.rig.form().mShuffle->setChecked(true);
        run.open(m_list);
        QCOMPARE(run.rig.form().order.round().rows(), 2);
        QCOMPARE(run.rig.form().order.round().playedRows(), QList<quint32> {});
    }

    // Whether a kept point is played from: it must name the song the
    // playlist restarts at and still lie inside it, by the length the device
    // gives and by the song's details.
    void pointPlayedFrom_data()
    {
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<QString>("pointSong");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("deviceLength");
        QTest::addColumn<QString>("play");
        const QString list = QStringLiteral("list");
        QTest::newRow("inside") << list << "a.mp3" << qint64(90000) << "180000"
                                << "play MP3Play from 90000";
        QTest::newRow("last ms by the device") << list << "a.mp3" << qint64(179999) << "180000"
                                               << "play MP3Play from 179999";
        QTest::newRow("at the device's end") << list << "a.mp3" << qint64(180000) << "180000"
                                             << "play MP3Play";
        QTest::newRow("file became shorter") << list << "a.mp3" << qint64(90000) << "60000"
                                             << "play MP3Play";
        QTest::newRow("device gives no length, details do") << list << "a.mp3" << qint64(90000) << ""
                                                            << "play MP3Play from 90000";
        QTest::newRow("last ms by the details") << list << "a.mp3" << qint64(179999) << ""
                                                << "play MP3Play from 179999";
        QTest::newRow("past the details' length") << list << "a.mp3" << qint64(180000) << ""
                                                  << "play MP3Play";
        QTest::newRow("another song of the playlist") << list << "b.mp3" << qint64(90000) << "180000"
                                                      << "play MP3Play";
        QTest::newRow("another playlist") << QStringLiteral("other") << "a.mp3" << qint64(90000) << "180000"
                                          << "play MP3Play";
    }
    void pointPlayedFrom()
    {
        QFETCH(QString, playlist);
        QFETCH(QString, pointSong);
        QFETCH(qint64, ms);
        QFETCH(QString, deviceLength);
        QFETCH(QString, play);
        const QString listPath = playlist == QLatin1String("list") ? m_list : m_other;
        QVERIFY(writeFile(m_resume, resumeFileOf(listPath, m_songs + pointSong, ms)));
        Run run(m_resume, songs());
        run.rig.device->setReply(QStringLiteral("status MP3Play length"), deviceLength);
        run.open(m_list);
        run.play();
        QCOMPARE(run.plays(), QStringList { play });
        QVERIFY(run.rig.prompts->shown.isEmpty());
    }

    // Opened from the command line (or a drop, or a second start): the same
    // open, the same point.
    void openedFromOutside()
    {
        QVERIFY(writeFile(m_resume, resumeFileOf(m_list, song("a.mp3"), 12000)));
        Run run(m_resume, songs());
        run.rig.player->desktop().open({ m_list }, m_dir.path(), [](const OpenOutcome &) {});
        QTRY_COMPARE(run.rig.form().playlist.count(), 2);
        run.rig.settle();
        run.play();
        QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play from 12000") });
    }

    // A resume file that cannot be written (its folder is a file): the
    // player closes as usual and says so once on standard error.
    void resumeFileCannotBeWritten()
    {
        const QString plain = m_dir.filePath(QStringLiteral("plain-file"));
        QVERIFY(writeFile(plain, "x"));
        Run run(plain + QStringLiteral("/tunvaro/resume.json"), songs());
        run.open(m_list);
        run.play();
        run.rig.device->position = 4000;
        QSignalSpy closed(run.rig.player.get(), &Player::closed);
        run.close();
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(run.rig.prompts->shown.isEmpty());
        QCOMPARE(contents(plain), QByteArray("x"));
    }

    // Stop notes where the song was; closing keeps it.
    void stoppedThenClosed()
    {
        Run run(m_resume, songs());
        run.open(m_list);
        run.play();
        run.rig.device->position = 42000;
        run.rig.player->transport().comStop_Click();
        run.rig.device->position = -1; // closed
        run.close();
        QCOMPARE(kept(), (ResumePoints { { m_list, song("a.mp3"), 42000 } }));
    }

    // Moved on to the other song while stopped: the stop was in another
    // song, so nothing is kept for the playlist.
    void stoppedThenMovedOn()
    {
        QVERIFY(writeFile(m_resume, resumeFileOf(m_list, song("a.mp3"), 5000)));
        Run run(m_resume, songs());
        run.open(m_list);
        run.play();
        run.rig.device->position = 42000;
        run.rig.player->transport().comStop_Click();
        run.rig.device->position = -1;
        run.rig.player->transport().ComNext_Click();
        run.rig.settle();
        run.close();
        QCOMPARE(kept(), ResumePoints {});
    }

    // Another playlist opened over the one playing keeps the first's point
    // before it is stopped; the newest comes first.
    void anotherPlaylistOpened()
    {
        Run run(m_resume, songs());
        run.open(m_other);
        run.play();
        run.rig.device->position = 3000;
        run.open(m_list);
        run.rig.settle();
        QCOMPARE(kept(), (ResumePoints { { m_other, song("b.mp3"), 3000 } }));
        run.play();
        run.rig.device->position = 8000;
        run.close();
        QCOMPARE(
            kept(), (ResumePoints { { m_list, song("a.mp3"), 8000 }, { m_other, song("b.mp3"), 3000 } }));
    }

    // The playing playlist opened again plays on from where it is now, not
    // from the point kept before.
    void samePlaylistOpenedAgain()
    {
        QVERIFY(writeFile(m_resume, resumeFileOf(m_list, song("a.mp3"), 5000)));
        Run run(m_resume, songs());
        run.open(m_list);
        run.play();
        run.rig.device->position = 7000;
        run.open(m_list);
        run.rig.device->commands.clear();
        run.play();
        QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play from 7000") });
    }

    // Reopened and closed without Play: the kept point waits for the next run.
    void keptPointWaits()
    {
        const QByteArray before = resumeFileOf(m_list, song("a.mp3"), 5000);
        QVERIFY(writeFile(m_resume, before));
        {
            Run run(m_resume, songs());
            run.open(m_list);
            run.close();
        }
        QCOMPARE(kept(), (ResumePoints { { m_list, song("a.mp3"), 5000 } }));
    }

    // Without "Restart from its last played song" nothing is kept or used.
    void restartOptionOff()
    {
        QVERIFY(writeFile(m_resume, resumeFileOf(m_other, song("b.mp3"), 5000)));
        const QByteArray before = contents(m_resume);
        Run run(m_resume, songs());
        run.rig.form().options().oRestartSuoFile->setChecked(false);
        run.open(m_list);
        run.play();
        QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play") });
        run.rig.device->position = 8000;
        run.close();
        QCOMPARE(contents(m_resume), before);
        QCOMPARE(run.rig.device->positionAsked, 0);
    }

    // What stands in place of a resume file of ours: the player starts and
    // plays as usual. A symbolic link or a named pipe is never written
    // through nor replaced, a file of a newer version is left as it is
    // (nothing is kept that run), and a corrupt file is moved aside before
    // the point is written.
    void notAResumeFileOfOurs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a symbolic link to a text file") << "link to text";
        QTest::newRow("a symbolic link to a named pipe") << "link to pipe";
        QTest::newRow("a named pipe") << "pipe";
        QTest::newRow("a newer version") << "newer";
        QTest::newRow("corrupt") << "corrupt";
    }
    void notAResumeFileOfOurs()
    {
        QFETCH(QString, kind);
        const QString text = m_dir.filePath(QStringLiteral("notes-%1.txt").arg(kind));
        const QString pipe = m_dir.filePath(QStringLiteral("pipe-%1").arg(kind));
        const QByteArray notes = "shopping: milk, bread\n";
        const QByteArray newer = "{\"tunvaro-resume\": 2, \"playlists\": [], \"more\": true}";
        const QByteArray corrupt = "{\"tunvaro-resume\": 1, \"playlists\": [{\"playl";
        QVERIFY(writeFile(text, notes));
        QVERIFY(makeNamedPipe(pipe));
        if (kind == QLatin1String("link to text"))
            QVERIFY(QFile::link(text, m_resume));
        else if (kind == QLatin1String("link to pipe"))
            QVERIFY(QFile::link(pipe, m_resume));
        else if (kind == QLatin1String("pipe"))
            QVERIFY(makeNamedPipe(m_resume));
        else if (kind == QLatin1String("newer"))
            QVERIFY(writeFile(m_resume, newer));
        else
            QVERIFY(writeFile(m_resume, corrupt));
        // Wakes a reader stuck on a pipe, so the row fails instead of hanging.
        PipeWatchdog watchPipe(pipe, std::chrono::seconds(5));
        PipeWatchdog watchResume(m_resume, std::chrono::seconds(5));
        {
            Run run(m_resume, songs());
            run.open(m_list);
            run.play();
            QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play") });
            run.rig.device->position = 2500;
            run.close();
            QVERIFY(run.rig.prompts->shown.isEmpty());
        }
        QVERIFY(!watchPipe.fired() && !watchResume.fired());
        const auto isPipe = [](const QString &path) {
            struct stat status { };
            return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
        };
        const QString aside = m_resume + QStringLiteral(".bad");
        if (kind == QLatin1String("link to text")) {
            QCOMPARE(QFileInfo(m_resume).symLinkTarget(), text);
            QCOMPARE(contents(text), notes);
        } else if (kind == QLatin1String("link to pipe")) {
            QCOMPARE(QFileInfo(m_resume).symLinkTarget(), pipe);
            QVERIFY(isPipe(pipe));
        } else if (kind == QLatin1String("pipe")) {
            QVERIFY(isPipe(m_resume));
        } else if (kind == QLatin1String("newer")) {
            QCOMPARE(contents(m_resume), newer);
        } else {
            QCOMPARE(contents(aside), corrupt);
            QCOMPARE(kept(), (ResumePoints { { m_list, song("a.mp3"), 2500 } }));
        }
        if (kind != QLatin1String("corrupt"))
            QVERIFY(!QFileInfo::exists(aside));
    }

    // Two players sharing the state folder: each keeps its own point, the
    // one that closes last writes over neither.
    void twoPlayersShareTheFile()
    {
        Run first(m_resume, songs());
        Run second(m_resume, songs());
        first.open(m_list);
        second.open(m_other);
        first.play();
        second.play();
        first.rig.device->position = 5000;
        second.rig.device->position = 7000;
        first.close();
        QCOMPARE(kept(), (ResumePoints { { m_list, song("a.mp3"), 5000 } }));
        second.close();
        QCOMPARE(
            kept(), (ResumePoints { { m_other, song("b.mp3"), 7000 }, { m_list, song("a.mp3"), 5000 } }));
    }

    // A playlist saved as a new file and then played, in the same run:
    // closing keeps its song's point, and the file, which still holds what
    // was saved, is not written again.
    void savedAsThenPlayed()
    {
        const QString saved = m_dir.filePath(QStringLiteral("r.plt"));
        QDateTime before;
        {
            Run run(m_resume, songs());
            run.rig.player->folders().addFiles(songs());
            run.rig.settle();
            run.rig.player->playlistFile().savePlaylistAs(saved);
            run.rig.settle();
            const QByteArray bytes = contents(saved);
            QCOMPARE(bytes.count("$ "), 2);
            // An hour ago, so that a write now shows.
            QFile file(saved);
            QVERIFY(file.open(QIODevice::ReadWrite));
            before = QDateTime::currentDateTimeUtc().addSecs(-3600);
            QVERIFY(file.setFileTime(before, QFileDevice::FileModificationTime));
            file.close();
            run.play();
            run.rig.device->position = 20000;
            run.rig.player->desktop().mediaPlayer().Quit();
            run.rig.settle();
            QVERIFY(run.rig.form().isHidden());
            QCOMPARE(contents(saved), bytes);
            QCOMPARE(QFileInfo(saved).lastModified().toUTC(), before);
        }
        QCOMPARE(kept(), (ResumePoints { { saved, song("a.mp3"), 20000 } }));
    }

    // A reopened M3U8 of cue tracks plays on inside the very track that was
    // left, which it names by its sheet's path and number.
    void cueTrackInAnM3u8()
    {
        const QString album = song("Album.mp3");
        QVERIFY(writeFile(album, "ID3"));
        QVERIFY(writeFile(song("Album.cue"),
            "FILE \"Album.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 01:00:00\n"));
        const QString list = m_dir.filePath(QStringLiteral("tracks.m3u8"));
        QVERIFY(
            writeFile(list, "#EXTM3U\n" + QFile::encodeName(m_songs) + "Album.cue?1\nsongs/Album.cue?2\n"));
        {
            Run run(m_resume, { album });
            run.open(list);
            QCOMPARE(run.rig.form().playlist.count(), 2);
            run.play();
            run.rig.device->position = 20000;
            run.close();
        }
        QCOMPARE(kept(), (ResumePoints { { list, song("Album.cue?1"), 20000 } }));

        Run run(m_resume, { album });
        run.open(list);
        run.play();
        QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play from 20000") });
    }

    // The save on closing is held past the closing's bound (a slow disk):
    // the song's point is written all the same, by the time the player has
    // closed.
    void slowSaveOnClosing()
    {
        const QString saved = m_dir.filePath(QStringLiteral("slow.m3u8"));
        Run run(m_resume, songs());
        FakeDetails &held = *run.rig.details;
        run.rig.player->folders().addFiles({ song("a.mp3") });
        run.rig.settle();
        run.rig.player->playlistFile().savePlaylistAs(saved);
        run.rig.settle();
        // A new entry: the save on closing looks it up, and is held there.
        run.rig.player->folders().addFiles({ song("b.mp3") });
        run.rig.settle();
        run.play();
        run.rig.device->position = 20000;
        held.hold();
        const auto letGo = qScopeGuard([&held] { held.letGo(); });
        std::optional<ResumePoints> keptWhenClosed;
        QObject::connect(
            run.rig.player.get(), &Player::closed, run.rig.player.get(), [&] { keptWhenClosed = kept(); });
        run.rig.form().close();
        QTRY_VERIFY_WITH_TIMEOUT(keptWhenClosed.has_value(), Player::ClosingWaitMs + 2000);
        QVERIFY(run.rig.player->playlistFile().saving());
        QCOMPARE(*keptWhenClosed, (ResumePoints { { saved, song("a.mp3"), 20000 } }));
        held.letGo();
        run.rig.settle();
    }
};

QTEST_MAIN(TestResume)
#include "tst_resume.moc"
