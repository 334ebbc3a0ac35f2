// The device's commands never wait for GStreamer: each pipeline changes its
// state on a thread of its own. The engine's output here is a sink of the
// test's whose state changes wait while the test holds them, as a sink whose
// sound server stopped answering does; and a file turned into a named pipe
// while it plays stands for a source that stalls.
#include "../support/namedpipe.h"
#include "../support/playbackfixtures.h"
#include "../support/testsinks.h"
#include "core/textconv.h"
#include "playback/gstmcidevice.h"
#include "playback/mcierror.h"
#include "playback/playbackpipeline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

constexpr const char *StuckOutput = "tunvarostuckoutput";
// How long a command may hold its caller.
constexpr qint64 AnswerMs = 50;

// The sound server: while held, every state change of the test's sinks
// waits. entered counts the changes that began waiting; newestState is the
// state the sink made last has reached.
struct Server {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::atomic<int> entered { 0 };
    std::atomic<GstElement *> newest { nullptr };
    std::atomic<int> newestState { GST_STATE_NULL };

    void hold()
    {
        const std::lock_guard lock(mutex);
        held = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            held = false;
        }
        released.notify_all();
    }
    // Waits while held; a watchdog gives way after 3 s, so that a command
    // that waits on its caller's thread fails the test instead of hanging it.
    void waitWhileHeld()
    {
        std::unique_lock lock(mutex);
        if (!held)
            return;
        ++entered;
        released.wait_for(lock, std::chrono::seconds(3), [this] { return !held; });
    }
} server;

GstStateChangeReturn changeStuckOutputState(GstElement *element, GstStateChange transition)
{
    server.waitWhileHeld();
    const GstStateChangeReturn result = fakeSinkChangeState(element, transition);
    if (element == server.newest && result != GST_STATE_CHANGE_FAILURE)
        server.newestState = GST_STATE_TRANSITION_NEXT(transition);
    return result;
}

} // namespace

class TestEngineThread : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    GstMciDevice m_device;

    QString status(const QString &item)
    {
        QString reply;
        m_device.sendString(QStringLiteral("status MP3Play ") + item, &reply);
        return reply;
    }
    qint64 position() { return status(QStringLiteral("position")).toLongLong(); }
    // Carries out command (a command string, or "move" for a change of
    // output) and gives how long it held the caller.
    qint64 timed(const QString &command)
    {
        QElapsedTimer clock;
        clock.start();
        if (command == QLatin1String("move"))
            m_device.setSoundOutput(QString());
        else
            m_device.sendString(command);
        return clock.elapsed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
        registerTestSink(StuckOutput, "TunvaroStuckOutput", changeStuckOutputState,
            [](GstElement *sink) { server.newest = sink; });
        PlaybackPipeline::setOutputLookup([] { return QByteArray(StuckOutput); });
        QVERIFY(PlaybackPipeline::startEngine());
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray(StuckOutput));
    }

    void cleanup()
    {
        server.release();
        m_device.sendString(QStringLiteral("close all"));
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackPipeline::pendingTeardowns(), 0, 5000);
    }

    // While the output's state changes wait (the first command's change is
    // stuck in the sink), every command answers within AnswerMs, and status
    // answers what was asked for at once. Once the output answers again, the
    // pipeline is where the last command put it.
    void commandsWhileTheOutputIsStuck_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("mode"); // what status answers after them
        QTest::addColumn<int>("state"); // where the output ends up
        QTest::addColumn<qint64>("at"); // the position answered at once; -1: where it was
        const QString pause = QStringLiteral("pause MP3Play");
        const QString resume = QStringLiteral("resume MP3Play");
        const QString stop = QStringLiteral("stop MP3Play");
        const QString move = QStringLiteral("move");
        const QString playFrom = QStringLiteral("play MP3Play from 1000");
        QTest::newRow("pause") << QStringList { pause } << QStringLiteral("paused") << int(GST_STATE_PAUSED)
                               << qint64(-1);
        QTest::newRow("pause, resume") << QStringList { pause, resume } << QStringLiteral("playing")
                                       << int(GST_STATE_PLAYING) << qint64(-1);
        QTest::newRow("stop") << QStringList { stop } << QStringLiteral("stopped") << int(GST_STATE_PAUSED)
                              << qint64(-1);
        QTest::newRow("output move") << QStringList { move } << QStringLiteral("playing")
                                     << int(GST_STATE_PLAYING) << qint64(-1);
        QTest::newRow("pause, output move, resume")
            << QStringList { pause, move, resume } << QStringLiteral("playing") << int(GST_STATE_PLAYING)
            << qint64(-1);
        QTest::newRow("pause, resume, output move, stop")
            << QStringList { pause, resume, move, stop } << QStringLiteral("stopped") << int(GST_STATE_PAUSED)
            << qint64(-1);
        QTest::newRow("play from") << QStringList { playFrom } << QStringLiteral("playing")
                                   << int(GST_STATE_PLAYING) << qint64(1000);
        QTest::newRow("pause, play from") << QStringList { pause, playFrom } << QStringLiteral("playing")
                                          << int(GST_STATE_PLAYING) << qint64(1000);
    }
    void commandsWhileTheOutputIsStuck()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, mode);
        QFETCH(int, state);
        QFETCH(qint64, at);
        QCOMPARE(m_device.sendString(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
        QCOMPARE(m_device.sendString(QStringLiteral("play MP3Play")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 100, 3000);
        const qint64 before = position();
        const int entered = server.entered;
        server.hold();
        for (const QString &command : commands) {
            const qint64 took = timed(command);
            QVERIFY2(took < AnswerMs, qPrintable(QStringLiteral("%1: %2 ms").arg(command).arg(took)));
            // The first command's change is stuck in the sink from now on.
            QTRY_VERIFY_WITH_TIMEOUT(server.entered > entered, 1000);
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(status(QStringLiteral("mode")), mode);
        const qint64 answered = position();
        QVERIFY2(clock.elapsed() < AnswerMs, qPrintable(QString::number(clock.elapsed())));
        if (at >= 0)
            QCOMPARE(answered, at);
        else
            QVERIFY2(answered >= before && answered < before + 200,
                qPrintable(QStringLiteral("%1, then %2").arg(before).arg(answered)));

        server.release();
        QTRY_COMPARE_WITH_TIMEOUT(server.newestState.load(), state, 3000);
        QCOMPARE(status(QStringLiteral("mode")), mode);
        const qint64 settled = position();
        if (state == GST_STATE_PLAYING) {
            QVERIFY2(settled >= qMax(at, before) - 50, qPrintable(QString::number(settled)));
            QTRY_VERIFY_WITH_TIMEOUT(position() >= settled + 100, 3000);
        } else {
            // Held where the command found it.
            QVERIFY2(qAbs(settled - answered) <= 50,
                qPrintable(QStringLiteral("%1, then %2").arg(answered).arg(settled)));
        }
    }

    // Closing while the output is stuck holds the caller no longer than the
    // teardown's bound; the pipeline is let go of once the output answers.
    void closingWhileTheOutputIsStuckIsBounded()
    {
        QCOMPARE(m_device.sendString(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
        QCOMPARE(m_device.sendString(QStringLiteral("play MP3Play")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 100, 3000);
        const int entered = server.entered;
        server.hold();
        QVERIFY(timed(QStringLiteral("pause MP3Play")) < AnswerMs);
        QTRY_VERIFY_WITH_TIMEOUT(server.entered > entered, 1000);
        const qint64 took = timed(QStringLiteral("close MP3Play"));
        QVERIFY2(took < 2500, qPrintable(QString::number(took)));
        QCOMPARE(PlaybackPipeline::pendingTeardowns(), 1);
        server.release();
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackPipeline::pendingTeardowns(), 0, 3000);
    }

    // A change of output opens the file again; with its source stalled (the
    // file became a named pipe nobody writes, as a hung share behaves) the
    // change and the commands after it answer at once, and status answers
    // what was asked for. Once the source gives way with nothing to play,
    // the device says the file stopped.
    void theOutputMovesWhileTheSourceStalls()
    {
        const QString song = m_dir.filePath(QStringLiteral("song.wav"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("tone.wav")), song));
        QCOMPARE(m_device.sendString(openCommand(song)), 0);
        QCOMPARE(m_device.sendString(QStringLiteral("play MP3Play")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 200, 3000);
        QVERIFY(QFile::remove(song));
        QVERIFY(makeNamedPipe(song));
        PipeWatchdog watchdog(song, std::chrono::seconds(10));

        const qint64 before = position();
        qint64 took = timed(QStringLiteral("move"));
        QVERIFY2(took < AnswerMs, qPrintable(QString::number(took)));
        QCOMPARE(status(QStringLiteral("mode")), QStringLiteral("playing"));
        const qint64 answered = position();
        QVERIFY2(answered >= before && answered < before + 200,
            qPrintable(QStringLiteral("%1, then %2").arg(before).arg(answered)));
        took = timed(QStringLiteral("pause MP3Play"));
        QVERIFY2(took < AnswerMs, qPrintable(QString::number(took)));
        QCOMPARE(status(QStringLiteral("mode")), QStringLiteral("paused"));
        took = timed(QStringLiteral("resume MP3Play"));
        QVERIFY2(took < AnswerMs, qPrintable(QString::number(took)));
        QCOMPARE(status(QStringLiteral("mode")), QStringLiteral("playing"));
        QVERIFY(!watchdog.fired());

        // The pipe gives way with an end of file, each time GStreamer opens
        // it: there is no file to play at the new output, and the device
        // says so.
        QTRY_VERIFY_WITH_TIMEOUT(
            (wakeReaders(song), status(QStringLiteral("mode")) == QLatin1String("stopped")), 5000);
        QVERIFY(!watchdog.fired());
    }
};

QTEST_GUILESS_MAIN(TestEngineThread)
#include "tst_enginethread.moc"
