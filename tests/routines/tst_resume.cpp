// A reopened playlist plays on from where its song was left: what the player
// keeps as it leaves a playlist (closing, another playlist, Stop), and what
// the next run's Play sends the device.
#include "core/resumepoints.h"
#include "devicecommands.h"
#include "filebytes.h"
#include "playerrig.h"
#include "ui/form3.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// One run of the player with fake device and details, keeping its points in
// resumeFile. The songs are three minutes long by their details.
struct Run {
    Run(const QString &resumeFile, const QStringList &songs)
        : rig(nullptr, nullptr, resumeFile)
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
    ResumePoints kept() const { return readResumeFile(m_resume); }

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

    // A resume file that is not one: the player starts and plays as usual,
    // and the next point written replaces it.
    void corruptResumeFile()
    {
        QVERIFY(writeFile(m_resume, "{\"tunvaro-resume\": 1, \"playlists\": [{\"playl"));
        Run run(m_resume, songs());
        run.open(m_list);
        run.play();
        QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play") });
        QVERIFY(run.rig.prompts->shown.isEmpty());
        run.rig.device->position = 2500;
        run.close();
        QCOMPARE(kept(), (ResumePoints { { m_list, song("a.mp3"), 2500 } }));
    }
};

QTEST_MAIN(TestResume)
#include "tst_resume.moc"
