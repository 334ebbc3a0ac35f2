#include "../support/playbackfixtures.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"

#include <QTest>

using namespace tunvaro;

// A machine without an mp3 decoder, made by ranking every mp3 decoder out
// before the device starts GStreamer; a program of its own because that only
// works once per process.
class TestMissingDecoder : public QObject {
    Q_OBJECT

    static QString openCommand(const QString &fixtureName)
    {
        return test::openCommand(test::fixture(fixtureName));
    }

private slots:
    void initTestCase()
    {
        qputenv("GST_PLUGIN_FEATURE_RANK",
            "mpg123audiodec:NONE,avdec_mp3:NONE,avdec_mp3float:NONE,"
            "avdec_mp1float:NONE,avdec_mp2float:NONE");
    }

    void missingDecoderIsNamed()
    {
        GstMciDevice device;
        const int code = device.sendString(openCommand(QStringLiteral("tone.mp3")));
        QCOMPARE(code, toCode(MciError::NoDecoder));
        const QString text = device.errorString(code);
        QVERIFY2(text.startsWith(QLatin1String("The file could not be opened: no decoder for this format (")),
            qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("MP3")), qPrintable(text));
        QCOMPARE(device.sendString(QStringLiteral("status MP3Play mode")), toCode(MciError::AliasNotOpen));
        // Other formats still play.
        QCOMPARE(device.sendString(openCommand(QStringLiteral("tone.wav"))), 0);
    }
};

QTEST_GUILESS_MAIN(TestMissingDecoder)
#include "tst_missingdecoder.moc"
