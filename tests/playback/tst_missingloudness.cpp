/*
 * Runs the engine with the rgvolume feature taken out of the registry. It then opens, plays and
 * closes the same file twice with Even Loudness on, while stderr is redirected to a temporary
 * file. Afterwards it checks three things: all six commands returned 0, the buffers that were not
 * wholly silent add up to over half a second, and the capture holds exactly one Even Loudness
 * line.
 */
#include "../support/playbackfixtures.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/outputrecorder.h"
#include "playback/playbackpipeline.h"

#include <QTemporaryFile>
#include <QTest>

#include <gst/gst.h>

#include <unistd.h>

using namespace tunvaro;

// A machine without GStreamer's ReplayGain elements, made by taking rgvolume
// out of the registry before the first open; a program of its own because
// the registry is the whole process's. Files still play, as they are, and
// the lack is told once.
class TestMissingLoudness : public QObject {
    Q_OBJECT

    static QString openCommand(const QString &fixtureName)
    {
        return test::openCommand(test::fixture(fixtureName));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(PlaybackPipeline::startEngine());
        GstRegistry *registry = gst_registry_get();
        GstPluginFeature *rgvolume = gst_registry_lookup_feature(registry, "rgvolume");
        QVERIFY(rgvolume);
        gst_registry_remove_feature(registry, rgvolume);
        gst_object_unref(rgvolume);
        // Confirms the removal took effect: with the feature gone, the factory can no longer make
        // the element.
        GstElement *gone = gst_element_factory_make("rgvolume", nullptr);
        QVERIFY(!gone);
    }

    void playsWithoutTheFilterAndSaysSoOnce()
    {
        auto recorder = std::make_shared<OutputRecorder>();
        PlaybackPipeline::recordOutputTo(recorder);
        QTemporaryFile captured;
        QVERIFY(captured.open());
        // Writes out what stdio still holds so earlier output stays out of the capture; the later
        // flush does the same before stderr is put back.
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(captured.handle(), STDERR_FILENO);
        GstMciDevice device;
        device.setEvenLoudness(true);
        QList<int> codes;
        QString mode;
        for (int i = 0; i < 2; ++i) {
            codes << device.sendString(openCommand(QStringLiteral("tone.mp3")))
                  << device.sendString(QStringLiteral("play MP3Play from 1200"));
            QTRY_VERIFY_WITH_TIMEOUT(device.sendString(QStringLiteral("status MP3Play mode"), &mode) == 0
                    && mode == QLatin1String("stopped"),
                3000);
            codes << device.sendString(QStringLiteral("close MP3Play"));
        }
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        PlaybackPipeline::recordOutputTo(nullptr);
        QCOMPARE(codes, QList<int>(6, 0));
        // Sound reached the output: some 0.3 s of the tone, twice.
        qint64 frames = 0;
        for (const OutputBuffer &buffer : recorder->buffers())
            frames += buffer.longestSilent < buffer.frames ? buffer.frames : 0;
        // 44100 / 2 is 22050 frames, half a second at 44.1 kHz; two rounds of about 15000 frames
        // each clear it.
        QVERIFY2(frames > 44100 / 2, qPrintable(QString::number(frames)));
        captured.seek(0);
        const QStringList lines = QString::fromUtf8(captured.readAll())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .filter(QLatin1String("Even Loudness"));
        QCOMPARE(lines,
            QStringList { QStringLiteral("tunvaro: warning: GStreamer's rgvolume or rglimiter is missing "
                                         "(gstreamer1.0-plugins-good); Even Loudness does nothing") });
    }
};

QTEST_GUILESS_MAIN(TestMissingLoudness)
#include "tst_missingloudness.moc"
