#include "playback/enginewarmup.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/playbackpipeline.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

using namespace tunvaro;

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
        QTest::qWait(20);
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
};

QTEST_GUILESS_MAIN(TestEngineWarmUp)
#include "tst_enginewarmup.moc"
