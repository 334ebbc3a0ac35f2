#include "../support/playbackfixtures.h"
#include "../support/testsinks.h"
#include "core/mciquote.h"
#include "playback/gstmcidevice.h"
#include "playback/helperprocess.h"
#include "playback/mcierror.h"
#include "playback/playbackpipeline.h"

#include <QElapsedTimer>
#include <QTest>

#include <gst/gst.h>

#include <atomic>
#include <mutex>

using namespace tunvaro;

namespace {

using namespace tunvaro::test;

// The desktop's sound output as the tests see it: a test sink under a name
// of its own, which refuses to open, as a sink whose sound server went away
// does, while serverGone is set. sinksMade counts the ones made. Another
// output, always there, is a plain test sink under a third name.
constexpr const char *TestOutput = "tunvarotestsink";
constexpr const char *OtherOutput = "tunvarootheroutput";
std::atomic<bool> serverGone { false };
std::atomic<int> sinksMade { 0 };

GstStateChangeReturn changeTestOutputState(GstElement *element, GstStateChange transition)
{
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && serverGone) {
        GST_ELEMENT_ERROR(element, RESOURCE, OPEN_WRITE, ("the sound server is gone"), (nullptr));
        return GST_STATE_CHANGE_FAILURE;
    }
    return fakeSinkChangeState(element, transition);
}

void registerTestOutputs()
{
    registerTestSink(TestOutput, "TunvaroTestSink", changeTestOutputState, [](GstElement *) { ++sinksMade; });
    registerTestSink(OtherOutput, "TunvaroOtherTestSink", nullptr, nullptr);
}

// The looks for the output the engine makes: how many, when the last one
// was made, and what the next one finds.
struct Looks {
    std::mutex mutex;
    int count = 0;
    QElapsedTimer last;
    QByteArray finds;

    QByteArray look()
    {
        const std::lock_guard lock(mutex);
        ++count;
        last.start();
        return finds;
    }
    int made()
    {
        const std::lock_guard lock(mutex);
        return count;
    }
    // Milliseconds since the last look began; -1 before the first.
    qint64 sinceLastMs()
    {
        const std::lock_guard lock(mutex);
        return last.isValid() ? last.elapsed() : -1;
    }
    void willFind(const QByteArray &factory)
    {
        const std::lock_guard lock(mutex);
        finds = factory;
    }
} looks;

// A look is due (the interval is zero) or not (an hour, and the last look
// was just now).
void lookIsDue(bool due)
{
    PlaybackPipeline::setOutputLookInterval(due ? std::chrono::milliseconds::zero() : std::chrono::hours(1));
}

} // namespace

// The sound output is looked for when the engine starts and again, at most
// once an interval and only where a file is opened ahead, when none is in
// use: none was found, or the one found refused a file since. The looks are
// the tests' own here (the copy of the program is tried at the end).
class TestSoundOutput : public QObject {
    Q_OBJECT

    GstMciDevice m_device;

    int send(const QString &command) { return m_device.sendString(command); }
    QString mode()
    {
        QString reply;
        m_device.sendString(QStringLiteral("status MP3Play mode"), &reply);
        return reply;
    }
    // The file opened ahead, then opened and played; the open's code.
    int playAhead(const QString &file)
    {
        m_device.prepareOpen(fixture(file), CancelToken());
        const int code = send(openCommand(fixture(file)));
        if (code == 0)
            send(QStringLiteral("play MP3Play"));
        return code;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
        registerTestOutputs();
        PlaybackPipeline::setOutputLookup([] { return looks.look(); });
    }

    void cleanup() { send(QStringLiteral("close all")); }

    // Nothing at start: files play into silence. Within the interval no
    // look is made again; once it has passed, the next file opened ahead
    // looks again and plays to the output found, which is then kept.
    void nothingAtStartThenFoundLater()
    {
        looks.willFind({});
        lookIsDue(false);
        QCOMPARE(playAhead(QStringLiteral("tone.wav")), 0);
        QCOMPARE(mode(), QStringLiteral("playing"));
        QCOMPARE(looks.made(), 1);
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray());
        QCOMPARE(sinksMade.load(), 0);
        send(QStringLiteral("close all"));

        // The server starts; the next file comes within the interval.
        looks.willFind(TestOutput);
        QCOMPARE(playAhead(QStringLiteral("tone.wav")), 0);
        QCOMPARE(looks.made(), 1);
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray());
        send(QStringLiteral("close all"));

        // The interval counts from the last look.
        constexpr std::chrono::milliseconds Interval { 200 };
        PlaybackPipeline::setOutputLookInterval(Interval);
        QTRY_VERIFY_WITH_TIMEOUT(looks.sinceLastMs() > Interval.count() + 20, 5000);
        QCOMPARE(playAhead(QStringLiteral("tone.mp3")), 0);
        QCOMPARE(looks.made(), 2);
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray(TestOutput));
        QCOMPARE(sinksMade.load(), 1);
        QCOMPARE(mode(), QStringLiteral("playing"));
        send(QStringLiteral("close all"));

        // Found, it is not looked for again.
        lookIsDue(true);
        QCOMPARE(playAhead(QStringLiteral("tone.wav")), 0);
        QCOMPARE(looks.made(), 2);
        QCOMPARE(sinksMade.load(), 2);
    }

    // The output refuses a file (its server went away): that file plays on
    // in silence, and the output is no longer used. An open command with
    // nothing opened ahead never looks (it runs on the window's thread);
    // files opened ahead look, at most once an interval, and find the
    // output again once the server is back.
    void outputThatStopsWorkingIsLookedForAgain()
    {
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray(TestOutput));
        const int made = sinksMade;
        const int looked = looks.made();
        serverGone = true;
        lookIsDue(true);
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
        QCOMPARE(sinksMade.load(), made + 1);
        QCOMPARE(looks.made(), looked);
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray());
        send(QStringLiteral("play MP3Play"));
        QCOMPARE(mode(), QStringLiteral("playing"));
        send(QStringLiteral("close all"));

        // While the server is away, a look finds nothing.
        looks.willFind({});
        QCOMPARE(playAhead(QStringLiteral("tone.wav")), 0);
        QCOMPARE(looks.made(), looked + 1);
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray());
        send(QStringLiteral("close all"));

        // Back, but within the interval: still silence.
        serverGone = false;
        looks.willFind(TestOutput);
        lookIsDue(false);
        QCOMPARE(playAhead(QStringLiteral("tone.wav")), 0);
        QCOMPARE(looks.made(), looked + 1);
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray());
        send(QStringLiteral("close all"));

        lookIsDue(true);
        QCOMPARE(playAhead(QStringLiteral("tone.wav")), 0);
        QCOMPARE(looks.made(), looked + 2);
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray(TestOutput));
        QCOMPARE(sinksMade.load(), made + 2);
        QCOMPARE(mode(), QStringLiteral("playing"));
    }

    // A file opened ahead that the output refuses looks again at once when
    // a look is due, and is opened with what it finds (another output):
    // the open takes it, and it plays.
    void fileOpenedAheadWhenTheOutputFailsLooksAtOnce()
    {
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray(TestOutput));
        const int made = sinksMade;
        const int looked = looks.made();
        serverGone = true;
        looks.willFind(OtherOutput);
        lookIsDue(true);
        QCOMPARE(playAhead(QStringLiteral("tone.mp3")), 0);
        serverGone = false;
        QCOMPARE(sinksMade.load(), made + 1);
        QCOMPARE(looks.made(), looked + 1);
        QCOMPARE(PlaybackPipeline::outputFactory(), QByteArray(OtherOutput));
        QCOMPARE(mode(), QStringLiteral("playing"));
    }

    // The real look, in a copy of this program, answers in its own words.
    void theCopyOfTheProgramAnswers()
    {
        const std::optional<QByteArray> answer
            = outputOfHelperCopy("TUNVARO_PROBE_SOUND_OUTPUT", std::chrono::seconds(10));
        QVERIFY(answer.has_value());
        QVERIFY2(answer->startsWith("sink:") && answer->endsWith('\n'), answer->constData());
    }

    void cleanupTestCase()
    {
        PlaybackPipeline::setOutputLookup({});
        PlaybackPipeline::setOutputLookInterval(PlaybackPipeline::OutputLookInterval);
    }
};

QTEST_GUILESS_MAIN(TestSoundOutput)
#include "tst_soundoutput.moc"
