// Playing on from where a song was left, with the real GStreamer device and
// the real file details: a short file played, the player closed, the
// playlist reopened in a new run and played; and a restored song that
// cannot be opened, which never stops the player.
#include "core/resumepoints.h"
#include "details/tagfiledetails.h"
#include "devicecommands.h"
#include "filebytes.h"
#include "namedpipe.h"
#include "playerrig.h"
#include "recordingdevice.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// One run of the player on the real device and details.
struct RealRun {
    explicit RealRun(const QString &resumeFile)
        : RealRun(std::make_unique<RecordingDevice>(), resumeFile)
    {
    }
    void open(const QString &playlist) { rig.openPlaylist(playlist); }
    void play() { rig.pressPlay(); }
    void close() { rig.closeWindow(); }
    QStringList plays() const { return playCommands(device->commands); }

    RecordingDevice *device;
    PlayerRig rig;

private:
    RealRun(std::unique_ptr<RecordingDevice> recording, const QString &resumeFile)
        : device(recording.get())
        , rig(std::move(recording), std::make_unique<TagFileDetails>(), resumeFile)
    {
    }
};

// What the window shows of the playlist's current entry and the transport.
struct Shown {
    int index;
    QString file;
    QString duration;
    bool playEnabled;
    bool stopEnabled;
    QStringList messages;
    bool operator==(const Shown &) const = default;
};

Shown shownBy(RealRun &run)
{
    Form1 &f = run.rig.form();
    QStringList messages;
    for (const auto &m : run.rig.prompts->shown)
        messages.append(m.text);
    return { f.state.CurrentIndex, f.TxtFile->text(), f.Durata->text(), f.ComPlayPause->isEnabled(),
        f.ComStop->isEnabled(), messages };
}

} // namespace

namespace QTest {
template <> char *toString(const Shown &s)
{
    return qstrdup(QStringLiteral("index %1, \"%2\", \"%3\", play %4, stop %5, messages [%6]")
                       .arg(s.index)
                       .arg(s.file, s.duration)
                       .arg(s.playEnabled)
                       .arg(s.stopEnabled)
                       .arg(s.messages.join(QStringLiteral(" | ")))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestResumePlayback : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_songs; // ending with "/"

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString fixture(const char *name) const
    {
        return QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/") + QString::fromUtf8(name);
    }
    // A playlist of first and tone.wav, restarting at first.
    QString playlistOf(const QString &first, const QString &name)
    {
        const QString list = path(name);
        const QByteArray folder = QFile::encodeName(m_songs);
        const QByteArray song = QFile::encodeName(first);
        writeFile(list, "@ 01-" + song + "\r\n# 01-" + folder + "\r\n$ 01-" + song + "\r\n$ 01-tone.wav\r\n");
        return list;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("songs")));
        m_songs = path(QStringLiteral("songs/"));
        QVERIFY(QFile::copy(fixture("tone.wav"), m_songs + QStringLiteral("tone.wav")));
    }

    // Played some way into the 1.5 s file, closed; the new run's Play asks
    // the device to play from where the first run's device said it stood.
    void playedClosedReopened()
    {
        const QString resume = path(QStringLiteral("state-played/resume.json"));
        const QString list = playlistOf(QStringLiteral("tone.wav"), QStringLiteral("played.plt"));
        qint64 left = -1;
        {
            RealRun run(resume);
            run.open(list);
            run.play();
            QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play") });
            QTRY_VERIFY_WITH_TIMEOUT(run.device->positionOf(QStringLiteral("MP3Play")) >= 300, 5000);
            run.device->positions.clear();
            run.close();
            // What the device answered as the window closed, before its stop.
            QCOMPARE(run.device->positions.size(), 1);
            left = run.device->positions.constFirst();
        }
        QVERIFY2(left >= 300 && left < 1500, qPrintable(QString::number(left)));

        RealRun run(resume);
        run.open(list);
        run.play();
        QCOMPARE(run.plays(), QStringList { QStringLiteral("play MP3Play from ") + QString::number(left) });
        QVERIFY(run.rig.prompts->shown.isEmpty());
        // The device plays on from there, not from the start.
        const qint64 at = run.device->positionOf(QStringLiteral("MP3Play"));
        QVERIFY2(at >= left - 50, qPrintable(QStringLiteral("%1 < %2").arg(at).arg(left)));
        run.close();
    }

    // A restored song that cannot be opened: the player starts, shows the
    // entry and goes on exactly as it does with no point kept.
    void restoredSongCannotOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("zero bytes") << "empty";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("missing") << "missing";
    }
    void restoredSongCannotOpen()
    {
        QFETCH(QString, kind);
        const QString name = QStringLiteral("restored-%1.mp3").arg(kind);
        const QString song = m_songs + name;
        if (kind == QLatin1String("empty"))
            QVERIFY(QFile::copy(fixture("empty.mp3"), song));
        else if (kind == QLatin1String("garbage"))
            QVERIFY(QFile::copy(fixture("broken.mp3"), song));
        else if (kind == QLatin1String("pipe"))
            QVERIFY(makeNamedPipe(song));
        // Wakes anything stuck on the pipe, so the row fails instead of hanging.
        std::unique_ptr<PipeWatchdog> watchdog;
        if (kind == QLatin1String("pipe"))
            watchdog = std::make_unique<PipeWatchdog>(song, std::chrono::seconds(8));
        const QString list = playlistOf(name, QStringLiteral("restored-%1.plt").arg(kind));

        // With no point kept: what the player does today.
        Shown openedPlain;
        Shown playedPlain;
        {
            RealRun run(path(QStringLiteral("state-none-%1/resume.json").arg(kind)));
            run.open(list);
            openedPlain = shownBy(run);
            run.play();
            playedPlain = shownBy(run);
            run.close();
        }
        // With a point kept for the restored song, and the playlist as it
        // was (the save on closing wrote the song played since).
        QCOMPARE(playlistOf(name, QStringLiteral("restored-%1.plt").arg(kind)), list);
        const QString resume = path(QStringLiteral("state-%1/resume.json").arg(kind));
        QVERIFY(changeResumeFile(resume, { { list, { song, 700 } } }).isEmpty());
        RealRun run(resume);
        run.open(list);
        QCOMPARE(shownBy(run), openedPlain);
        run.play();
        QCOMPARE(shownBy(run), playedPlain);
        // Whatever did play, played from its start.
        for (const QString &play : run.plays())
            QCOMPARE(play, QStringLiteral("play MP3Play"));
        run.close();
        if (watchdog)
            QVERIFY(!watchdog->fired());
    }
};

QTEST_MAIN(TestResumePlayback)
#include "tst_resumeplayback.moc"
