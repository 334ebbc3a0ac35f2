#include "../support/playbackfixtures.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"

#include <QTest>

using namespace tunvaro;

// A machine without a decoder for a type, made by ranking every decoder of
// mp3 and of each other type (AIFF: its demuxers, which hand on the samples
// as they are) out before the device starts GStreamer; a program of its own
// because that only works once per process. wav keeps its decoder.
class TestMissingDecoder : public QObject {
    Q_OBJECT

    GstMciDevice m_device;

    static QString openCommand(const QString &fixtureName)
    {
        return test::openCommand(test::fixture(fixtureName));
    }

private slots:
    void initTestCase()
    {
        qputenv("GST_PLUGIN_FEATURE_RANK",
            "mpg123audiodec:NONE,avdec_mp3:NONE,avdec_mp3float:NONE,"
            "avdec_mp1float:NONE,avdec_mp2float:NONE,"
            "flacdec:NONE,avdec_flac:NONE,vorbisdec:NONE,avdec_vorbis:NONE,opusdec:NONE,avdec_opus:NONE,"
            "avdec_aac:NONE,avdec_aac_fixed:NONE,faad:NONE,avdec_alac:NONE,wavpackdec:NONE,"
            "aiffparse:NONE,avdemux_aiff:NONE");
    }

    void cleanup() { m_device.sendString(QStringLiteral("close all")); }

    // One message naming what is missing, and nothing left open.
    void missingDecoderIsNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("named");
        QTest::newRow("mp3") << QStringLiteral("tone.mp3") << QStringLiteral("MP3");
        QTest::newRow("FLAC") << QStringLiteral("tone.flac") << QStringLiteral("FLAC");
        QTest::newRow("Ogg Vorbis") << QStringLiteral("tone.ogg") << QStringLiteral("Vorbis");
        QTest::newRow("Opus") << QStringLiteral("tone.opus") << QStringLiteral("Opus");
        QTest::newRow("M4A, AAC") << QStringLiteral("tone-aac.m4a") << QStringLiteral("AAC");
        QTest::newRow("M4A, ALAC") << QStringLiteral("tone-alac.m4a") << QStringLiteral("ALAC");
        QTest::newRow("WavPack") << QStringLiteral("tone.wv") << QStringLiteral("WavPack");
        QTest::newRow("AIFF") << QStringLiteral("tone.aiff") << QStringLiteral("AIFF");
    }
    void missingDecoderIsNamed()
    {
        QFETCH(QString, file);
        QFETCH(QString, named);
        const int code = m_device.sendString(openCommand(file));
        QCOMPARE(code, toCode(MciError::NoDecoder));
        const QString text = m_device.errorString(code);
        QVERIFY2(text.startsWith(QLatin1String("The file could not be opened: no decoder for this format (")),
            qPrintable(text));
        QVERIFY2(text.contains(named, Qt::CaseInsensitive), qPrintable(text));
        QCOMPARE(m_device.sendString(QStringLiteral("status MP3Play mode")), toCode(MciError::AliasNotOpen));
        // Other formats still play.
        QCOMPARE(m_device.sendString(openCommand(QStringLiteral("tone.wav"))), 0);
    }
};

QTEST_GUILESS_MAIN(TestMissingDecoder)
#include "tst_missingdecoder.moc"
