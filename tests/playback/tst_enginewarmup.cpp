#include "playback/enginewarmup.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/playbackpipeline.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTest>

#include <gst/gst.h>

using namespace tunvaro;

namespace {

// Whether a shared library whose file name starts with stem is mapped into
// this process.
bool libraryLoaded(const QByteArray &stem)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("/" + stem);
}

QString openCommand(const char *fixture)
{
    return QStringLiteral("open ")
        + quotedArgument(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/") + QString::fromUtf8(fixture))
        + QStringLiteral(" type MPEGVideo Alias MP3Play Wait");
}

} // namespace

// The engine's warm-up, in a program of its own: it needs a process in
// which GStreamer has not started yet.
class TestEngineWarmUp : public QObject {
    Q_OBJECT

private slots:
    // Nothing starts before the window's first paint; after it the window's
    // thread only starts the worker, and an open that comes while the
    // worker still runs waits for it and plays.
    void startsAfterTheFirstPaintAndTheFirstOpenWaitsForIt()
    {
        QObject window;
        warmUpEngineOnceShown(&window);
        // What the event loop was handed so far runs: still nothing.
        QCoreApplication::processEvents();
        QVERIFY(!PlaybackPipeline::engineStarted());

        QElapsedTimer clock;
        clock.start();
        QEvent paint(QEvent::Paint);
        QCoreApplication::sendEvent(&window, &paint);
        QVERIFY(!PlaybackPipeline::engineStarted()); // not during the paint itself
        QCoreApplication::processEvents(); // idle again: the warm-up is launched
        const qint64 windowThreadBusy = clock.elapsed();
        QVERIFY2(windowThreadBusy < 100, qPrintable(QString::number(windowThreadBusy)));

        // A second paint, and a second call, start nothing more.
        QCoreApplication::sendEvent(&window, &paint);
        PlaybackPipeline::warmUp();
        QCoreApplication::processEvents();

        GstMciDevice device;
        const QString open = QStringLiteral("open ")
            + quotedArgument(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.wav"))
            + QStringLiteral(" type MPEGVideo Alias MP3Play Wait");
        QCOMPARE(device.sendString(open), 0);
        QVERIFY(PlaybackPipeline::engineStarted());
        QCOMPARE(device.sendString(QStringLiteral("play MP3Play")), 0);
        QString mode;
        device.sendString(QStringLiteral("status MP3Play mode"), &mode);
        QCOMPARE(mode, QStringLiteral("playing"));
        device.sendString(QStringLiteral("close all"));
    }

    // A player of sound keeps what may carry or decode sound and forgets
    // the elements of pictures, which the first autoplugging would otherwise
    // read; a plugin once loaded brings its own elements back, so this comes
    // before any file that loads one.
    void keepsTheElementsOfSoundOnly_data()
    {
        QTest::addColumn<QByteArray>("plugin");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("kept");
        QTest::newRow("mp3 decoder") << QByteArray("mpg123") << QByteArray("mpg123audiodec") << true;
        QTest::newRow("wma decoder") << QByteArray("libav") << QByteArray("avdec_wmav2") << true;
        QTest::newRow("vorbis decoder") << QByteArray("vorbis") << QByteArray("vorbisdec") << true;
        QTest::newRow("wav, a demuxer of sound") << QByteArray("wavparse") << QByteArray("wavparse") << true;
        QTest::newRow("asf demuxer, with or without pictures")
            << QByteArray("asf") << QByteArray("asfdemux") << true;
        QTest::newRow("mp4 demuxer") << QByteArray("isomp4") << QByteArray("qtdemux") << true;
        QTest::newRow("matroska demuxer") << QByteArray("matroska") << QByteArray("matroskademux") << true;
        QTest::newRow("h264 decoder") << QByteArray("libav") << QByteArray("avdec_h264") << false;
        QTest::newRow("theora decoder") << QByteArray("theora") << QByteArray("theoradec") << false;
        QTest::newRow("jpeg decoder, a still picture")
            << QByteArray("jpeg") << QByteArray("jpegdec") << false;
        QTest::newRow("colour converter")
            << QByteArray("videoconvertscale") << QByteArray("videoconvert") << false;
    }
    void keepsTheElementsOfSoundOnly()
    {
        QFETCH(QByteArray, plugin);
        QFETCH(QByteArray, element);
        QFETCH(bool, kept);
        QVERIFY(PlaybackPipeline::startEngine());
        GstPlugin *found = gst_registry_find_plugin(gst_registry_get(), plugin.constData());
        if (!found)
            QSKIP("the plugin is not installed");
        const bool loaded = gst_plugin_is_loaded(found);
        gst_object_unref(found);
        if (loaded && !kept)
            QSKIP("the plugin is loaded, and with it all its elements");
        GstElementFactory *factory = gst_element_factory_find(element.constData());
        QCOMPARE(factory != nullptr, kept);
        if (factory)
            gst_object_unref(factory);
    }

    // The warm-up and an mp3 leave libav (and the libraries it pulls in)
    // out of the process; the first file that needs it loads it in its open.
    void aDecoderLoadsWhenAFileFirstNeedsIt()
    {
        QVERIFY(PlaybackPipeline::startEngine());
        GstMciDevice device;
        for (const char *file : { "tone.mp3", "chime.mp3", "tone.wav" }) {
            QCOMPARE(device.sendString(openCommand(file)), 0);
            QCOMPARE(device.sendString(QStringLiteral("play MP3Play")), 0);
            QCOMPARE(device.sendString(QStringLiteral("close MP3Play")), 0);
        }
        QVERIFY(!libraryLoaded("libavcodec"));
        QVERIFY(!libraryLoaded("libgstlibav"));
        QVERIFY(libraryLoaded("libgstmpg123"));

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(device.sendString(openCommand("tone.wma")), 0);
        QVERIFY2(clock.elapsed() < GstMciDevice::LocalOpenTimeout.count(),
            qPrintable(QString::number(clock.elapsed())));
        QVERIFY(libraryLoaded("libavcodec"));
        QCOMPARE(device.sendString(QStringLiteral("play MP3Play")), 0);
        QString mode;
        device.sendString(QStringLiteral("status MP3Play mode"), &mode);
        QCOMPARE(mode, QStringLiteral("playing"));
        device.sendString(QStringLiteral("close all"));
    }

    // Finding the sound output tries every audio sink in turn, and a sink's
    // plugin and sound library stay once loaded: only the sink the engine
    // plays to may be in this process, whichever the machine has.
    void noRefusedSinkStaysLoaded()
    {
        QVERIFY(PlaybackPipeline::startEngine());
        const QByteArray chosen = PlaybackPipeline::outputFactory();
        QByteArray chosenPlugin;
        GList *sinks = gst_element_factory_list_get_elements(
            GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
        QVERIFY(sinks);
        QList<QByteArray> others;
        for (GList *item = sinks; item; item = item->next) {
            auto *feature = GST_PLUGIN_FEATURE(item->data);
            GstPlugin *plugin = gst_plugin_feature_get_plugin(feature);
            if (!plugin)
                continue;
            const QByteArray file = QByteArray(gst_plugin_get_filename(plugin)).split('/').last();
            if (chosen == gst_plugin_feature_get_name(feature))
                chosenPlugin = file;
            else
                others.append(file);
            gst_object_unref(plugin);
        }
        gst_plugin_feature_list_free(sinks);
        QVERIFY2(chosen.isEmpty() || !chosenPlugin.isEmpty(), chosen.constData());
        QVERIFY(!others.isEmpty());
        for (const QByteArray &file : std::as_const(others)) {
            if (file != chosenPlugin)
                QVERIFY2(!libraryLoaded(file), file.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineWarmUp)
#include "tst_enginewarmup.moc"
