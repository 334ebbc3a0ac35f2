// The whole player on the real GStreamer device and the real file details,
// playing three short mp3 files (about a second each) in real time: the
// device goes from one to the next without a gap, and the window follows.
#include "core/mciquote.h"
#include "details/tagfiledetails.h"
#include "outputjoin.h"
#include "playback/playbackpipeline.h"
#include "playerrig.h"
#include "recordingdevice.h"
#include "routines/folders.h"
#include "ui/seekbar.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// Where the device is in the open file, in milliseconds.
int position(Form1 &f)
{
    f.device().sendString(QStringLiteral("set MP3Play time format milliseconds"));
    QString reply;
    f.device().sendString(QStringLiteral("status MP3Play position"), &reply);
    return reply.toInt();
}

} // namespace

class TestGaplessPlay : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

    struct Player {
        explicit Player(const QString &folder)
            : rig(std::make_unique<RecordingDevice>(), std::make_unique<TagFileDetails>())
            , device(static_cast<RecordingDevice &>(rig.form().device()))
        {
            rig.player->folders().addFiles({ folder + QStringLiteral("a.mp3"),
                folder + QStringLiteral("b.mp3"), folder + QStringLiteral("c.mp3") });
            rig.settle();
        }
        PlayerRig rig;
        RecordingDevice &device;
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
        for (const char *name : { "a.mp3", "b.mp3", "c.mp3" })
            QVERIFY(QFile::copy(
                QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/chime.mp3"), m_folder + QLatin1String(name)));
    }

    // Played to the end by the clock alone: one open for all three files,
    // the captions move on to each entry, and the window ends Finished.
    void threeFilesOneOpen()
    {
        Player p(m_folder);
        Form1 &f = p.rig.form();
        f.ComPlayPause->click();
        p.rig.settle();
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.1 - a.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtFile->text(), QStringLiteral("File nr.2 - b.mp3"), 5000);
        QCOMPARE(p.device.opens(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtFile->text(), QStringLiteral("File nr.3 - c.mp3"), 5000);
        QCOMPARE(p.device.opens(), 1);
        QCOMPARE(p.device.chainedCount(QStringLiteral("MP3Play")), 2);
        // The last one ends as usual.
        QTRY_VERIFY_WITH_TIMEOUT(!f.ComPlayPause->isEnabled(), 5000);
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        QCOMPARE(int(f.state.CurrentIndex), 2);
        QVERIFY(!f.state.PlayMode);
    }

    // Next pressed in the last moments of entry 1, once the device may have
    // taken the offer of entry 2: entry 2 is opened and played from its
    // start, and its end goes on to entry 3; nothing is played twice or
    // passed over.
    void nextJustBeforeTheEnd()
    {
        Player p(m_folder);
        Form1 &f = p.rig.form();
        f.ComPlayPause->click();
        p.rig.settle();
        QVERIFY(p.device.offers.contains(m_folder + QStringLiteral("b.mp3")));
        // Past the point where the device settles what comes next (half a
        // second before the end of a file of about a second).
        QTRY_VERIFY_WITH_TIMEOUT(position(f) >= 650, 5000);
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.1 - a.mp3"));
        f.ComNext->click();
        p.rig.settle();
        QCOMPARE(int(f.state.CurrentIndex), 1);
        QCOMPARE(p.device.opens(), 2);
        QVERIFY(p.device.commands.constLast().startsWith(QLatin1String("status MP3Play length")));
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtFile->text(), QStringLiteral("File nr.3 - c.mp3"), 5000);
        QCOMPARE(p.device.opens(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.PlayMode, 5000);
        QCOMPARE(int(f.state.CurrentIndex), 2);
    }

    // Tools -> Stop After This Song checked while a plays, early (nothing
    // settled yet: the offer of b is taken back) or late (the device may
    // have settled on b already): playing stops with b current and
    // prepared, the item unchecks itself, and Play starts b from its start.
    void stopAfterThisSong_data()
    {
        QTest::addColumn<int>("checkAtMs"); // a's position when checked
        QTest::newRow("early") << 100;
        QTest::newRow("late") << 700;
    }
    void stopAfterThisSong()
    {
        QFETCH(int, checkAtMs);
        Player p(m_folder);
        Form1 &f = p.rig.form();
        f.ComPlayPause->click();
        p.rig.settle();
        QTRY_VERIFY_WITH_TIMEOUT(position(f) >= checkAtMs, 5000);
        f.mStopAfter->trigger();
        if (checkAtMs < 500)
            QCOMPARE(p.device.offers.constLast(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.PlayMode, 5000);
        p.rig.settle();
        QCOMPARE(int(f.state.CurrentIndex), 1);
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.2 - b.mp3"));
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        QVERIFY(f.ComPlayPause->isEnabled());
        QVERIFY(!f.ComStop->isEnabled());
        QVERIFY(!f.mStopAfter->isChecked());
        QCOMPARE(p.device.opens(), 1);
        QVERIFY(p.device.commands.contains(QStringLiteral("close all")));
        // Nothing plays on, whatever the device had settled on.
        QString mode;
        f.device().sendString(QStringLiteral("status MP3Play mode"), &mode);
        QVERIFY(mode != QLatin1String("playing"));
        // Nor does the clock, which alone would move on to another entry.
        QVERIFY(!f.TimeMusic->isActive());
        QCOMPARE(int(f.state.CurrentIndex), 1);
        f.ComPlayPause->click();
        p.rig.settle();
        QCOMPARE(p.device.opens(), 2);
        QVERIFY(p.device.commands.contains(QStringLiteral("open ")
            + quotedArgument(m_folder + QStringLiteral("b.mp3"))
            + QStringLiteral(" type MPEGVideo Alias MP3Play Wait")));
        QVERIFY(position(f) < 500);
    }

    // A seek while a file plays (the progress bar, Rewind) keeps the entry
    // below offered: the device goes on to it by itself, one open for both,
    // with no silence at the join. Two copies of the wav, whose sound runs
    // to its last sample, so that any silence there is the player's.
    void aSeekKeepsTheJoin_data()
    {
        QTest::addColumn<bool>("rewind"); // or the progress bar
        QTest::newRow("progress bar") << false;
        QTest::newRow("Rewind") << true;
    }
    void aSeekKeepsTheJoin()
    {
        QFETCH(bool, rewind);
        for (const char *name : { "x.wav", "y.wav" }) {
            QFile::remove(m_folder + QLatin1String(name));
            QVERIFY(QFile::copy(
                QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.wav"), m_folder + QLatin1String(name)));
        }
        const auto recorder = std::make_shared<OutputRecorder>();
        PlaybackPipeline::recordOutputTo(recorder);
        PlayerRig rig(std::make_unique<RecordingDevice>(), std::make_unique<TagFileDetails>());
        auto &device = static_cast<RecordingDevice &>(rig.form().device());
        rig.player->folders().addFiles(
            { m_folder + QStringLiteral("x.wav"), m_folder + QStringLiteral("y.wav") });
        rig.settle();
        Form1 &f = rig.form();
        f.ComPlayPause->click();
        rig.settle();
        QVERIFY(device.offers.contains(m_folder + QStringLiteral("y.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(position(f) >= 300 && f.ComFastB->isEnabled(), 5000);
        if (rewind)
            f.ComFastB->click();
        else
            emit f.ProgSong->seekRequested(0);
        rig.settle();
        QVERIFY(device.commands.contains(QStringLiteral("play MP3Play from 0")));
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtFile->text(), QStringLiteral("File nr.2 - y.wav"), 5000);
        QCOMPARE(device.chainedCount(QStringLiteral("MP3Play")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.PlayMode, 5000);
        PlaybackPipeline::recordOutputTo(nullptr);
        QCOMPARE(device.opens(), 1);
        const qint64 silentNs = silenceAtJoinNs(recorder->buffers(), 1);
        QVERIFY2(silentNs >= 0 && silentNs < 1'000'000, qPrintable(QStringLiteral("%1 ns").arg(silentNs)));
    }

    // Playback -> Repeat Song on the wav, whose sound runs to its last
    // sample: the device is offered the same file and goes on to it by
    // itself, one open for both plays, with no silence at the join, while
    // the window stays on the entry. Unchecked during the second play, the
    // file ends there and so does the playlist.
    void repeatSongJoinsWithoutAGap()
    {
        QFile::remove(m_folder + QStringLiteral("r.wav"));
        QVERIFY(QFile::copy(
            QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.wav"), m_folder + QStringLiteral("r.wav")));
        const auto recorder = std::make_shared<OutputRecorder>();
        PlaybackPipeline::recordOutputTo(recorder);
        PlayerRig rig(std::make_unique<RecordingDevice>(), std::make_unique<TagFileDetails>());
        auto &device = static_cast<RecordingDevice &>(rig.form().device());
        rig.player->folders().addFiles({ m_folder + QStringLiteral("r.wav") });
        rig.settle();
        Form1 &f = rig.form();
        f.mRepeatSong->setChecked(true);
        f.ComPlayPause->click();
        rig.settle();
        QCOMPARE(device.offers.value(0), m_folder + QStringLiteral("r.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(device.chainedCount(QStringLiteral("MP3Play")), 1, 5000);
        f.mRepeatSong->setChecked(false);
        QCOMPARE(device.offers.constLast(), QString());
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.1 - r.wav"));
        QVERIFY(f.state.PlayMode);
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.PlayMode, 5000);
        PlaybackPipeline::recordOutputTo(nullptr);
        QCOMPARE(device.opens(), 1);
        QCOMPARE(int(f.state.CurrentIndex), 0);
        // Two plays reached the output, no third.
        const std::vector<OutputBuffer> buffers = recorder->buffers();
        int streams = 0;
        for (const OutputBuffer &b : buffers)
            streams = std::max(streams, b.stream + 1);
        QCOMPARE(streams, 2);
        const qint64 silentNs = silenceAtJoinNs(buffers, 1);
        QVERIFY2(silentNs >= 0 && silentNs < 1'000'000, qPrintable(QStringLiteral("%1 ns").arg(silentNs)));
    }

    // A missing entry below and a MIDI file below are not offered to the
    // device: the end goes the usual way (close, open).
    void fallbacks()
    {
        QVERIFY(QFile::copy(
            QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tune.mid"), m_folder + QStringLiteral("d.mid")));
        PlayerRig rig(std::make_unique<RecordingDevice>(), std::make_unique<TagFileDetails>());
        auto &device = static_cast<RecordingDevice &>(rig.form().device());
        rig.player->folders().addFiles(
            { m_folder + QStringLiteral("a.mp3"), m_folder + QStringLiteral("gone.mp3"),
                m_folder + QStringLiteral("b.mp3"), m_folder + QStringLiteral("d.mid") });
        rig.settle();
        Form1 &f = rig.form();
        f.ComPlayPause->click();
        rig.settle();
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtFile->text(), QStringLiteral("File nr.3 - b.mp3"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(device.opens(), 2, 5000);
        QCOMPARE(device.chainedCount(QStringLiteral("MP3Play")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.TxtFile->text().startsWith(QStringLiteral("File nr.4")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(device.opens(), 3, 5000);
    }
};

QTEST_MAIN(TestGaplessPlay)
#include "tst_gaplessplay.moc"
