// The chosen sound output on the real engine: a device provider of the
// test's own, registered in this process, lists outputs whose sink is a
// recording sink (one of them is the test's output); the engine's own choice
// records elsewhere. So the test hears where each file plays.
#include "../support/playbackfixtures.h"
#include "core/mciquote.h"
#include "playback/gstmcidevice.h"
#include "playback/outputmonitor.h"
#include "playback/outputrecorder.h"
#include "playback/playbackpipeline.h"
#include "playback/recordingsink.h"

#include <QMutex>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace tunvaro;

namespace {

using tunvaro::test::fixture;
using tunvaro::test::openCommand;

// What reaches the test's output, and what reaches the engine's own.
std::shared_ptr<OutputRecorder> atTestOutput = std::make_shared<OutputRecorder>();
std::shared_ptr<OutputRecorder> atOwnOutput = std::make_shared<OutputRecorder>();
const char *const TestOutputName = "Tunvaro Test Output";

GType deviceType = 0;
GType providerType = 0;
// The outputs the provider finds as it starts, one by one as a sound
// server's provider adds them; the test's output comes first.
constexpr int OutputsAtStart = 3;
GstDeviceProvider *provider = nullptr; // the one the monitor started
GstDevice *listedDevice = nullptr; // the test's output
// When not negative, the test's sinks fail after so many buffers, as one
// whose sound server goes away does.
std::atomic<int> failAfterBuffers { -1 };

// After so many buffers the sink tells of an error, as a sink whose sound
// server went away does, and plays nothing more.
GstPadProbeReturn failAfter(GstPad *pad, GstPadProbeInfo *, gpointer left)
{
    int &buffers = *static_cast<int *>(left);
    if (buffers < 0)
        return GST_PAD_PROBE_DROP;
    if (buffers-- == 0) {
        GstElement *sink = GST_ELEMENT(gst_pad_get_parent(pad));
        GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("the sound server went away"), (nullptr));
        gst_object_unref(sink);
        return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
}

GstElement *createTestSink(GstDevice *, const gchar *)
{
    GstElement *sink = makeRecordingSink(atTestOutput);
    if (sink && failAfterBuffers >= 0) {
        GstPad *pad = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, failAfter, new int(failAfterBuffers),
            [](gpointer left) { delete static_cast<int *>(left); });
        gst_object_unref(pad);
    }
    return sink;
}

// Output number n: "Tunvaro Test Output" for 0, "Tunvaro Test Output <n>"
// after it.
GstDevice *newTestDevice(int n)
{
    const QByteArray path = "tunvaro:test:" + QByteArray::number(n);
    const QByteArray name = "test" + QByteArray::number(n);
    const QByteArray display
        = n == 0 ? QByteArray(TestOutputName) : QByteArray(TestOutputName) + ' ' + QByteArray::number(n);
    GstStructure *properties = gst_structure_new("properties", "object.path", G_TYPE_STRING, path.constData(),
        "device.name", G_TYPE_STRING, name.constData(), nullptr);
    GstCaps *caps = gst_caps_new_empty_simple("audio/x-raw");
    auto *device = static_cast<GstDevice *>(g_object_new(deviceType, "display-name", display.constData(),
        "device-class", "Audio/Sink", "caps", caps, "properties", properties, nullptr));
    gst_caps_unref(caps);
    gst_structure_free(properties);
    return device;
}

gboolean startProvider(GstDeviceProvider *self)
{
    provider = self;
    for (int n = 0; n < OutputsAtStart; ++n) {
        GstDevice *device = newTestDevice(n);
        if (n == 0)
            listedDevice = GST_DEVICE(gst_object_ref(device));
        gst_device_provider_device_add(self, device);
    }
    return TRUE;
}

void stopProvider(GstDeviceProvider *)
{
}

void registerTestProvider()
{
    GTypeQuery sizes;
    g_type_query(GST_TYPE_DEVICE, &sizes);
    GTypeInfo device {};
    device.class_size = static_cast<guint16>(sizes.class_size);
    device.instance_size = static_cast<guint16>(sizes.instance_size);
    device.class_init
        = [](gpointer type, gpointer) { GST_DEVICE_CLASS(type)->create_element = createTestSink; };
    deviceType = g_type_register_static(GST_TYPE_DEVICE, "TunvaroTestDevice", &device, GTypeFlags(0));

    g_type_query(GST_TYPE_DEVICE_PROVIDER, &sizes);
    GTypeInfo info {};
    info.class_size = static_cast<guint16>(sizes.class_size);
    info.instance_size = static_cast<guint16>(sizes.instance_size);
    info.class_init = [](gpointer type, gpointer) {
        GstDeviceProviderClass *klass = GST_DEVICE_PROVIDER_CLASS(type);
        klass->start = startProvider;
        klass->stop = stopProvider;
        gst_device_provider_class_set_static_metadata(
            klass, "Tunvaro test outputs", "Sink/Audio", "One output for the tests", "Tunvaro");
    };
    providerType
        = g_type_register_static(GST_TYPE_DEVICE_PROVIDER, "TunvaroTestProvider", &info, GTypeFlags(0));
    QVERIFY(gst_device_provider_register(nullptr, "tunvarotestprovider", GST_RANK_PRIMARY, providerType));
}

bool hasSound(const OutputRecorder &recorder)
{
    for (const OutputBuffer &b : recorder.buffers()) {
        if (b.frames > 0)
            return true;
    }
    return false;
}

// How much sound reached the output, in milliseconds, in its first
// `buffers` buffers (all for -1).
qint64 playedMs(const OutputRecorder &recorder, int buffers = -1)
{
    qint64 ns = 0;
    for (const OutputBuffer &b : recorder.buffers()) {
        if (buffers-- == 0)
            break;
        ns += b.rate > 0 ? b.frames * 1'000'000'000 / b.rate : 0;
    }
    return ns / 1'000'000;
}

// tone.mp3 as it decodes: 59 mp3 frames of 1152 at 44.1 kHz.
constexpr qint64 ToneMp3Ms = 59 * 1152 * 1000 / 44100;

} // namespace

class TestOutputChoice : public QObject {
    Q_OBJECT

    GstMciDevice m_device;
    QList<SoundOutput> m_listed; // the newest listing
    quint64 m_serial = 0; // its serial
    // Every listing in the order it arrived, with its serial.
    QList<std::pair<QList<SoundOutput>, quint64>> m_listings;

    QString send(const QString &command)
    {
        QString reply;
        const int code = m_device.sendString(command, &reply);
        return code == 0 ? reply : QStringLiteral("error %1").arg(code);
    }
    qint64 position()
    {
        send(QStringLiteral("set MP3Play time format milliseconds"));
        return send(QStringLiteral("status MP3Play position")).toLongLong();
    }
    QString testOutputId() const
    {
        for (const SoundOutput &o : m_listed) {
            if (o.name == QLatin1String(TestOutputName))
                return o.id;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
        registerTestProvider();
        // The engine's own choice: silence, recorded.
        PlaybackPipeline::setOutputLookup([] { return QByteArray(); });
        PlaybackPipeline::recordOutputTo(atOwnOutput);
        connect(m_device.soundOutputWatch(), &SoundOutputWatch::listed, this,
            [this](const QList<SoundOutput> &present, quint64 serial) {
                m_listings.append({ present, serial });
                if (serial > m_serial) {
                    m_listed = present;
                    m_serial = serial;
                }
            });
        // The monitor starts once the engine has started and the outputs
        // are wanted, and lists the test's output with the ids it is known
        // by.
        QVERIFY(PlaybackPipeline::startEngine());
        QVERIFY(!outputMonitorStarted());
        QVERIFY(m_listed.isEmpty());
        QVERIFY(!provider);
        m_device.soundOutputWatch()->want();
        QVERIFY(outputMonitorStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!testOutputId().isEmpty(), 5000);
        QCOMPARE(testOutputId(),
            QStringLiteral("Tunvaro Test Output\nobject.path=tunvaro:test:0\ndevice.name=test0"));
        QCOMPARE(listedOutputs(), m_listed);
    }

    // The outputs a provider adds one by one while the monitor starts are
    // told once, as one list: a kept choice is found in the first listing
    // whichever of them it is.
    void theFirstListingIsWhole()
    {
        QVERIFY(!m_listings.isEmpty());
        QCOMPARE(m_listings.first().first.size(), OutputsAtStart);
        QCOMPARE(m_listings.first().first.constLast().name, QStringLiteral("Tunvaro Test Output 2"));
    }

    // Outputs added and taken away from two threads at once: every listing
    // has a serial of its own, and the list of the highest is the list as it
    // stands, in whatever order the listings came.
    void listingsFromTwoThreads()
    {
        QVERIFY(provider);
        m_listings.clear();
        QList<std::pair<QList<SoundOutput>, quint64>> told;
        QMutex lock;
        // Taken on the providers' threads, as they tell.
        const QMetaObject::Connection direct = connect(
            m_device.soundOutputWatch(), &SoundOutputWatch::listed, m_device.soundOutputWatch(),
            [&told, &lock](const QList<SoundOutput> &present, quint64 serial) {
                const QMutexLocker locked(&lock);
                told.append({ present, serial });
            },
            Qt::DirectConnection);
        constexpr int Rounds = 50;
        QList<GstDevice *> staying; // held
        const auto addAndRemove = [&staying, &lock](int first) {
            for (int n = first; n < first + Rounds; ++n) {
                GstDevice *device = GST_DEVICE(gst_object_ref(newTestDevice(n)));
                gst_device_provider_device_add(provider, device);
                if (n % 2 == 0) {
                    const QMutexLocker locked(&lock);
                    staying.append(device);
                    continue;
                }
                gst_device_provider_device_remove(provider, device);
                gst_object_unref(device);
            }
        };
        std::thread one(addAndRemove, 100);
        std::thread two(addAndRemove, 200);
        one.join();
        two.join();
        disconnect(direct);
        const QList<SoundOutput> now = listedOutputs();
        QCOMPARE(told.size(), 3 * Rounds); // an add, and half as many removals, each
        QSet<quint64> serials;
        for (const auto &[present, serial] : told)
            serials.insert(serial);
        QCOMPARE(serials.size(), told.size());
        const auto newest = std::max_element(
            told.begin(), told.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
        QCOMPARE(newest->first, now);
        QCOMPARE(now.size(), OutputsAtStart + Rounds); // the even ones of each thread stay
        // The same listings reach this thread, queued.
        QTRY_COMPARE_WITH_TIMEOUT(m_listings.size(), told.size(), 5000);
        // The outputs of the start-up stay as they were.
        for (GstDevice *device : std::as_const(staying)) {
            gst_device_provider_device_remove(provider, device);
            gst_object_unref(device);
        }
        QCOMPARE(listedOutputs().size(), OutputsAtStart);
        QTRY_COMPARE_WITH_TIMEOUT(m_listings.size(), told.size() + staying.size(), 5000);
    }

    void cleanup()
    {
        send(QStringLiteral("close all"));
        m_device.setSoundOutput(QString());
        atTestOutput->clear();
        atOwnOutput->clear();
    }

    void playsWhereChosen_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("the test's output") << true;
        QTest::newRow("automatic") << false;
    }
    void playsWhereChosen()
    {
        QFETCH(bool, chosen);
        m_device.setSoundOutput(chosen ? testOutputId() : QString());
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), QString());
        send(QStringLiteral("play MP3Play"));
        QTRY_VERIFY_WITH_TIMEOUT(hasSound(chosen ? *atTestOutput : *atOwnOutput), 5000);
        QVERIFY(!hasSound(chosen ? *atOwnOutput : *atTestOutput));
    }

    // The file open moves to the output chosen at once, from where it was,
    // playing or paused as it was.
    void theOpenFileMoves_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("playing") << false;
        QTest::newRow("paused") << true;
    }
    void theOpenFileMoves()
    {
        QFETCH(bool, paused);
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), QString());
        send(QStringLiteral("play MP3Play"));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 300, 5000);
        if (paused)
            send(QStringLiteral("pause MP3Play"));
        const qint64 before = position();
        atTestOutput->clear();
        m_device.setSoundOutput(testOutputId());
        QCOMPARE(send(QStringLiteral("status MP3Play mode")),
            paused ? QStringLiteral("paused") : QStringLiteral("playing"));
        const qint64 after = position();
        // Where it was: no more than the time the move took further on.
        QVERIFY2(after >= before - 50, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        QVERIFY2(after <= before + 400, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        if (paused) {
            // Paused at the new output: its first sound there is ready, and
            // the file is where it was.
            QTRY_VERIFY_WITH_TIMEOUT(hasSound(*atTestOutput), 5000);
            QCOMPARE(send(QStringLiteral("status MP3Play mode")), QStringLiteral("paused"));
            QVERIFY2(qAbs(position() - after) <= 50,
                qPrintable(QStringLiteral("%1 then %2").arg(after).arg(position())));
            send(QStringLiteral("resume MP3Play"));
        }
        atOwnOutput->clear();
        QTRY_VERIFY_WITH_TIMEOUT(hasSound(*atTestOutput), 5000);
        QVERIFY(!hasSound(*atOwnOutput));
    }

    // Moved before the end is settled: the offer still stands, and the file
    // goes on to the next one without a close and open, at the new output.
    void movedWithAnOfferStanding()
    {
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), QString());
        QVERIFY(m_device.offerNext(QStringLiteral("MP3Play"), fixture(QStringLiteral("chime.mp3"))));
        send(QStringLiteral("play MP3Play"));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 200, 5000);
        m_device.setSoundOutput(testOutputId());
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(QStringLiteral("MP3Play")), 1, 5000);
        QCOMPARE(send(QStringLiteral("status MP3Play mode")), QStringLiteral("playing"));
        const auto secondStreamHeard = [] {
            const std::vector<OutputBuffer> heard = atTestOutput->buffers();
            return std::any_of(heard.begin(), heard.end(),
                [](const OutputBuffer &b) { return b.stream == 1 && b.frames > 0; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(secondStreamHeard(), 5000);
    }

    // Moved in the last half second, once the file to go on to is settled:
    // the file playing opens again where it was, not the one it was to go
    // on to, and it ends as a file with nothing offered does. Near the end
    // of an mp3 the decoder lands up to a tenth of a second before the
    // point.
    void movedOnceTheNextIsSettled()
    {
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), QString());
        QVERIFY(m_device.offerNext(QStringLiteral("MP3Play"), fixture(QStringLiteral("chime.mp3"))));
        send(QStringLiteral("play MP3Play"));
        // tone.mp3 lasts 1541 ms; its end is settled half a second before.
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 1150, 5000);
        QVERIFY(!m_device.offerNext(QStringLiteral("MP3Play"), QString())); // taken
        const qint64 before = position();
        m_device.setSoundOutput(testOutputId());
        const qint64 after = position();
        QVERIFY2(after >= before - 150 && after <= before + 400,
            qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        QCOMPARE(send(QStringLiteral("status MP3Play mode")), QStringLiteral("playing"));
        QTRY_COMPARE_WITH_TIMEOUT(
            send(QStringLiteral("status MP3Play mode")), QStringLiteral("stopped"), 5000);
        QCOMPARE(m_device.chainedCount(QStringLiteral("MP3Play")), 0);
        QVERIFY(hasSound(*atTestOutput));
    }

    // The output playing fails (its sound server went away), or is taken
    // away (no longer listed): the file goes on at the engine's own output
    // from where it was, as the status tells (found out, as the window's
    // clock does, by asking it), and plays there to its end. Files opened
    // later play at the engine's own output too. Taken away last, for good.
    void anOutputThatGoesWhilePlaying_data()
    {
        QTest::addColumn<bool>("fails"); // or is taken away
        QTest::newRow("fails") << true;
        QTest::newRow("taken away") << false;
    }
    void anOutputThatGoesWhilePlaying()
    {
        constexpr int FailAfter = 25;
        QFETCH(bool, fails);
        QVERIFY(provider && listedDevice);
        const QString id = testOutputId();
        m_device.setSoundOutput(id);
        // The window hears of a chosen output given up, not of one taken
        // away: that one the listing tells.
        QSignalSpy gaveUp(m_device.soundOutputWatch(), &SoundOutputWatch::gaveUp);
        failAfterBuffers = fails ? FailAfter : -1;
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), QString());
        send(QStringLiteral("play MP3Play"));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 200, 5000);
        failAfterBuffers = -1;
        QVERIFY(hasSound(*atTestOutput));
        QVERIFY(!hasSound(*atOwnOutput));
        if (!fails) {
            gst_device_provider_device_remove(provider, listedDevice);
            QTRY_VERIFY_WITH_TIMEOUT(testOutputId().isEmpty(), 5000);
        }
        const auto playing
            = [this] { return send(QStringLiteral("status MP3Play mode")) == QLatin1String("playing"); };
        QTRY_VERIFY_WITH_TIMEOUT(playing() && hasSound(*atOwnOutput), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(
            send(QStringLiteral("status MP3Play mode")), QStringLiteral("stopped"), 5000);
        QCOMPARE(position(), send(QStringLiteral("status MP3Play length")).toLongLong());
        // Neither played again from the start nor cut short: what both
        // outputs heard makes up the file, give or take what was decoded
        // ahead at the output that went. The sink that failed heard its
        // buffers up to the failure (those after it reached it, unplayed).
        const qint64 atTest = playedMs(*atTestOutput, fails ? FailAfter : -1);
        const qint64 heard = atTest + playedMs(*atOwnOutput);
        QVERIFY2(heard >= ToneMp3Ms - 100 && heard <= ToneMp3Ms + 300,
            qPrintable(QStringLiteral("%1 + %2 ms").arg(atTest).arg(playedMs(*atOwnOutput))));
        QCOMPARE(chosenOutput(), fails ? QString() : id);
        QCOMPARE(gaveUp.size(), fails ? 1 : 0);
        if (fails)
            QCOMPARE(gaveUp.first().first().toString(), id);

        send(QStringLiteral("close all"));
        atTestOutput->clear();
        atOwnOutput->clear();
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), QString());
        send(QStringLiteral("play MP3Play"));
        QTRY_VERIFY_WITH_TIMEOUT(hasSound(*atOwnOutput), 5000);
        QVERIFY(!hasSound(*atTestOutput));
    }
};

QTEST_MAIN(TestOutputChoice)
#include "tst_outputchoice.moc"
