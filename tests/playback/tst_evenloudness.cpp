#include "../support/outputjoin.h"
#include "../support/playbackfixtures.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/outputrecorder.h"
#include "playback/playbackpipeline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using namespace tunvaro;

namespace {

using tunvaro::test::fixture;
using tunvaro::test::openCommand;
using tunvaro::test::openSpanCommand;
using tunvaro::test::rmsOf;
using tunvaro::test::sinceTheLastMove;

// -10 dB is this much of the level, in amplitude and so in RMS.
const double MinusTenDb = std::pow(10.0, -10.0 / 20.0); // 0.316
constexpr double GainTolerance = 0.03;
// Two plays of the same sound at the same gain: only the float rounding of
// the filter apart.
constexpr double SameTolerance = 0.005;
// The tones last 1.5 s, steady from about 0.1 s to 1.4 s. A level is measured
// from 1.1 s to 1.4 s: a dozen buffers, and little of the test's time.
constexpr int PlayFromMs = 1100;
constexpr qint64 MeasuredNs = 300'000'000;
constexpr qint64 SteadyFromNs = 100'000'000;
constexpr qint64 SteadyToNs = 1'400'000'000;
constexpr int EndWaitMs = 4000;
// When the switch is thrown in a file that plays, and how long the sound
// decoded before it may keep the gain of before: the half second that
// waits for the output (PlaybackPipeline's DecodedAhead), and some.
constexpr qint64 SwitchAtNs = 400'000'000;
constexpr qint64 SwitchHeardNs = 700'000'000;

const QString Alias = QStringLiteral("MP3Play");

bool tagMp3(const QString &path, const QList<std::pair<QString, QString>> &fields)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    if (!file.isValid())
        return false;
    for (const auto &[description, text] : fields) {
        auto *frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(TagLib::String(description.toStdString(), TagLib::String::UTF8));
        frame->setText(TagLib::String(text.toStdString(), TagLib::String::UTF8));
        file.ID3v2Tag(true)->addFrame(frame);
    }
    return file.save(TagLib::MPEG::File::ID3v2);
}

bool tagOpus(const QString &path, const QList<std::pair<QString, QString>> &fields)
{
    TagLib::Ogg::Opus::File file(QFile::encodeName(path).constData());
    if (!file.isValid())
        return false;
    for (const auto &[key, value] : fields)
        file.tag()->addField(key.toStdString(), TagLib::String(value.toStdString(), TagLib::String::UTF8));
    return file.save();
}

bool tagFlac(const QString &path, const QString &key, const QString &value)
{
    TagLib::FLAC::File file(QFile::encodeName(path).constData());
    if (!file.isValid())
        return false;
    file.xiphComment(true)->addField(
        key.toStdString(), TagLib::String(value.toStdString(), TagLib::String::UTF8));
    return file.save();
}

// album.flac: three parts of 1000 ms at RMS levels of 0.8, 0.4 and 0.2 over
// the square root of 2 (make-album.sh).
const double AlbumPartRms[] = { 0.8 / std::sqrt(2.0), 0.4 / std::sqrt(2.0), 0.2 / std::sqrt(2.0) };
constexpr qint64 NsPerMs = 1'000'000;

// 1.5 s of a 440 Hz tone at 0.8 of full scale, 48 kHz mono, as Opus: the
// same sound as tone.mp3 in the form that keeps R128 gains.
bool makeOpusTone(const QString &path)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch("audiotestsrc wave=sine freq=440 volume=0.8 num-buffers=75 "
                                            "samplesperbuffer=960 ! audio/x-raw,rate=48000,channels=1 "
                                            "! opusenc ! oggmux ! filesink name=file",
        &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    GstElement *file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(file);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *end = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool made = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return made;
}

} // namespace

// Even Loudness heard through the recording sink: files tagged with a track
// gain against the same sound untagged, with the device's switch on and off.
// The files are made here: copies of tone.mp3 (and tone.wav), and an Opus
// tone made with GStreamer, tagged with TagLib.
class TestEvenLoudness : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    GstMciDevice m_device;
    std::shared_ptr<OutputRecorder> m_recorder = std::make_shared<OutputRecorder>();

    QString path(const QString &name) const { return m_dir.filePath(name); }
    int send(const QString &command) { return m_device.sendString(command); }
    QString mode()
    {
        QString reply;
        m_device.sendString(QStringLiteral("status MP3Play mode"), &reply);
        return reply;
    }
    bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > EndWaitMs)
                return false;
            QTest::qWait(10);
        }
        return true;
    }
    bool waitForTheEnd()
    {
        return waitFor([this] { return mode() == QLatin1String("stopped"); });
    }
    // Some sound has reached the output beyond ns of running time.
    bool waitForSoundPast(qint64 ns)
    {
        return waitFor([this, ns] {
            const std::vector<OutputBuffer> buffers = m_recorder->buffers();
            return !buffers.empty() && buffers.back().endNs() > ns;
        });
    }
    // The level at which name plays from 1.1 s to 1.4 s at the given
    // volume; -1 when it did not play. Only what was played after the open
    // counts: the first sound, made ready by the open, is from the start.
    double playedLevel(const QString &name, int volume = 1000)
    {
        const bool opened = send(openCommand(path(name))) == 0
            && send(QStringLiteral("setaudio MP3Play volume to %1").arg(volume)) == 0;
        m_recorder->clear();
        const bool played = opened && send(QStringLiteral("play MP3Play from %1").arg(PlayFromMs)) == 0
            && waitForSoundPast(MeasuredNs);
        send(QStringLiteral("close MP3Play"));
        return played
            ? rmsOf(m_recorder->buffers(), [](const OutputBuffer &b) { return b.endNs() <= MeasuredNs; })
            : -1.0;
    }
    // The untagged sounds, measured once each: they play the same with the
    // switch on or off (untaggedPlaysAsItIs).
    double referenceLevel(const QString &name, int volume = 1000)
    {
        const QString key = name + QLatin1Char('@') + QString::number(volume);
        if (!m_references.contains(key))
            m_references.insert(key, playedLevel(name, volume));
        return m_references.value(key);
    }
    QHash<QString, double> m_references;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(PlaybackPipeline::startEngine());
        PlaybackPipeline::recordOutputTo(m_recorder);
        const auto copy = [this](const QString &from, const QString &name) {
            return QFile::copy(fixture(from), path(name));
        };
        QVERIFY(copy(QStringLiteral("tone.mp3"), QStringLiteral("untagged.mp3")));
        QVERIFY(copy(QStringLiteral("tone.wav"), QStringLiteral("untagged.wav")));
        QVERIFY(copy(QStringLiteral("tone.mp3"), QStringLiteral("minus10.mp3")));
        QVERIFY(tagMp3(path(QStringLiteral("minus10.mp3")),
            { { QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-10.00 dB") } }));
        // Raised, with no peak told: rgvolume takes the peak as full scale,
        // and raises nothing that could clip.
        QVERIFY(copy(QStringLiteral("tone.mp3"), QStringLiteral("plus6.mp3")));
        QVERIFY(tagMp3(path(QStringLiteral("plus6.mp3")),
            { { QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("+6.00 dB") } }));
        // Album gains are left alone: the track's gain counts, or none.
        QVERIFY(copy(QStringLiteral("tone.mp3"), QStringLiteral("album.mp3")));
        QVERIFY(tagMp3(path(QStringLiteral("album.mp3")),
            { { QStringLiteral("REPLAYGAIN_ALBUM_GAIN"), QStringLiteral("-10.00 dB") } }));

        // The other types' fixtures, each tagged -10 dB in the form its type
        // keeps a gain in (gain.*), beside the same sound untagged (tone*).
        for (const char *name : { "tone.flac", "gain.flac", "tone.ogg", "gain.ogg", "tone.opus", "gain.opus",
                 "tone.wv", "gain.wv", "tone-aac.m4a", "gain.m4a" })
            QVERIFY(copy(QString::fromUtf8(name), QString::fromUtf8(name)));

        QVERIFY(makeOpusTone(path(QStringLiteral("untagged.opus"))));
        for (const QString &name : { QStringLiteral("r128.opus"), QStringLiteral("both.opus") })
            QVERIFY(QFile::copy(path(QStringLiteral("untagged.opus")), path(name)));
        // -3840 / 256 = -15 dB towards -23 LUFS: -10 dB towards -18 LUFS.
        QVERIFY(tagOpus(path(QStringLiteral("r128.opus")),
            { { QStringLiteral("R128_TRACK_GAIN"), QStringLiteral("-3840") } }));
        // Raised past full scale, trusting a peak told too low: the case
        // rglimiter is there for. Opus keeps the tone's level exactly.
        QVERIFY(QFile::copy(path(QStringLiteral("untagged.opus")), path(QStringLiteral("plus3.opus"))));
        QVERIFY(tagOpus(path(QStringLiteral("plus3.opus")),
            { { QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("+3.00 dB") },
                { QStringLiteral("REPLAYGAIN_TRACK_PEAK"), QStringLiteral("0.5") } }));
        // R128 alone would mean +5 dB; REPLAYGAIN_TRACK_GAIN wins.
        // An album image whose tags give -10 dB, beside the same untagged.
        QVERIFY(copy(QStringLiteral("album.flac"), QStringLiteral("album.flac")));
        QVERIFY(copy(QStringLiteral("album.flac"), QStringLiteral("album-minus10.flac")));
        QVERIFY(tagFlac(path(QStringLiteral("album-minus10.flac")), QStringLiteral("REPLAYGAIN_TRACK_GAIN"),
            QStringLiteral("-10.00 dB")));
        QVERIFY(tagOpus(path(QStringLiteral("both.opus")),
            { { QStringLiteral("R128_TRACK_GAIN"), QStringLiteral("0") },
                { QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-10.00 dB") } }));
    }

    void cleanupTestCase() { PlaybackPipeline::recordOutputTo(nullptr); }

    void init()
    {
        m_device.setEvenLoudness(true);
        m_recorder->clear();
    }
    void cleanup() { send(QStringLiteral("close all")); }

    // Each file against the same sound untagged, both played at the same
    // volume, the file with the switch as given.
    void playsAtTheTrackGain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("untagged");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("tolerance");
        const QString mp3 = QStringLiteral("untagged.mp3");
        const QString opus = QStringLiteral("untagged.opus");
        QTest::newRow("REPLAYGAIN_TRACK_GAIN -10 dB, on")
            << QStringLiteral("minus10.mp3") << mp3 << true << 1000 << MinusTenDb << GainTolerance;
        QTest::newRow("REPLAYGAIN_TRACK_GAIN -10 dB, off")
            << QStringLiteral("minus10.mp3") << mp3 << false << 1000 << 1.0 << SameTolerance;
        QTest::newRow("-10 dB at half the volume, on")
            << QStringLiteral("minus10.mp3") << mp3 << true << 500 << MinusTenDb << GainTolerance;
        QTest::newRow("R128_TRACK_GAIN -3840 in Opus, on")
            << QStringLiteral("r128.opus") << opus << true << 1000 << MinusTenDb << GainTolerance;
        QTest::newRow("R128_TRACK_GAIN -3840 in Opus, off")
            << QStringLiteral("r128.opus") << opus << false << 1000 << 1.0 << SameTolerance;
        QTest::newRow("both, REPLAYGAIN_TRACK_GAIN wins")
            << QStringLiteral("both.opus") << opus << true << 1000 << MinusTenDb << GainTolerance;
        QTest::newRow("+6 dB with no peak: no higher than full scale")
            << QStringLiteral("plus6.mp3") << mp3 << true << 1000 << 1.0 << SameTolerance;
        // The sine at 0.8 raised to 1.13 of full scale, with its peaks bent under
        // full scale (rglimiter: beyond 0.5, x -> 0.5 + 0.5 tanh((x - 0.5) /
        // 0.5)), keeps 1.254 times the RMS; unbent it would be 1.413.
        QTest::newRow("+3 dB, peak told as 0.5: limited")
            << QStringLiteral("plus3.opus") << opus << true << 1000 << 1.254 << GainTolerance;
        QTest::newRow("album gain only")
            << QStringLiteral("album.mp3") << mp3 << true << 1000 << 1.0 << SameTolerance;
        QTest::newRow("FLAC, Vorbis comment REPLAYGAIN_TRACK_GAIN")
            << QStringLiteral("gain.flac") << QStringLiteral("tone.flac") << true << 1000 << MinusTenDb
            << GainTolerance;
        QTest::newRow("Ogg Vorbis, Vorbis comment REPLAYGAIN_TRACK_GAIN")
            << QStringLiteral("gain.ogg") << QStringLiteral("tone.ogg") << true << 1000 << MinusTenDb
            << GainTolerance;
        QTest::newRow("Opus, R128_TRACK_GAIN written by opusenc")
            << QStringLiteral("gain.opus") << QStringLiteral("tone.opus") << true << 1000 << MinusTenDb
            << GainTolerance;
        QTest::newRow("WavPack, APE tag REPLAYGAIN_TRACK_GAIN")
            << QStringLiteral("gain.wv") << QStringLiteral("tone.wv") << true << 1000 << MinusTenDb
            << GainTolerance;
        QTest::newRow("WavPack, APE tag, off") << QStringLiteral("gain.wv") << QStringLiteral("tone.wv")
                                               << false << 1000 << 1.0 << SameTolerance;
        QTest::newRow("M4A, freeform replaygain_track_gain")
            << QStringLiteral("gain.m4a") << QStringLiteral("tone-aac.m4a") << true << 1000 << MinusTenDb
            << GainTolerance;
    }
    void playsAtTheTrackGain()
    {
        QFETCH(QString, file);
        QFETCH(QString, untagged);
        QFETCH(bool, on);
        QFETCH(int, volume);
        QFETCH(double, ratio);
        QFETCH(double, tolerance);
        const double reference = referenceLevel(untagged, volume);
        m_device.setEvenLoudness(on);
        const double tagged = playedLevel(file, volume);
        QVERIFY2(tagged > 0 && reference > 0, qPrintable(QStringLiteral("%1 %2").arg(tagged).arg(reference)));
        const double measured = tagged / reference;
        qInfo("RMS %.4f against %.4f untagged: %.4f", tagged, reference, measured);
        QVERIFY2(std::abs(measured - ratio) <= tolerance, qPrintable(QString::number(measured)));
    }

    // A file without gains sounds the same with the switch on or off, and
    // the volume scales it as before. A tone made at 0.8 of full scale whose
    // encoding keeps its level (wav, Opus) plays at its RMS of 0.8 / sqrt 2;
    // the mp3 encoder's is its own (0 here: not compared).
    void untaggedPlaysAsItIs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("made");
        const double sine = 0.8 / std::sqrt(2.0);
        QTest::newRow("mp3") << QStringLiteral("untagged.mp3") << 1000 << 0.0;
        QTest::newRow("wav") << QStringLiteral("untagged.wav") << 1000 << sine;
        QTest::newRow("wav, quarter volume") << QStringLiteral("untagged.wav") << 250 << sine / 4;
        QTest::newRow("Opus") << QStringLiteral("untagged.opus") << 1000 << sine;
    }
    void untaggedPlaysAsItIs()
    {
        QFETCH(QString, file);
        QFETCH(int, volume);
        QFETCH(double, made);
        m_device.setEvenLoudness(false);
        const double off = playedLevel(file, volume);
        m_device.setEvenLoudness(true);
        const double on = playedLevel(file, volume);
        qInfo("RMS %.5f off, %.5f on", off, on);
        QVERIFY2(off > 0 && std::abs(on / off - 1.0) <= SameTolerance, qPrintable(QString::number(on / off)));
        if (made > 0)
            QVERIFY2(std::abs(on / made - 1.0) <= SameTolerance, qPrintable(QString::number(on)));
    }

    // Going on without a gap, each file plays at its own gain: the gains of
    // a tagged file do not go on into the untagged one after it, and the
    // next tagged one has its own again.
    void eachChainedFileAtItsGain()
    {
        QCOMPARE(send(openCommand(path(QStringLiteral("minus10.mp3")))), 0);
        m_recorder->clear();
        // A move withdraws an offer, and the offer must come before the end
        // is settled, half a second before it.
        QCOMPARE(send(QStringLiteral("play MP3Play from 500")), 0);
        QVERIFY(m_device.offerNext(Alias, path(QStringLiteral("untagged.mp3"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 1, 3000);
        QVERIFY(m_device.offerNext(Alias, path(QStringLiteral("minus10.mp3"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 2, 3000);
        QVERIFY(waitForTheEnd());
        const std::vector<OutputBuffer> buffers = m_recorder->buffers();
        // Each file's steady part: from 0.1 s after its first sound to
        // 0.2 s before its last (the tone's own end and the encoder's).
        const auto levelOf = [&buffers](int stream) {
            qint64 first = -1;
            qint64 last = -1;
            for (const OutputBuffer &b : buffers) {
                if (b.stream == stream) {
                    first = first < 0 ? b.startNs : first;
                    last = b.endNs();
                }
            }
            return rmsOf(buffers, [&](const OutputBuffer &b) {
                return b.stream == stream && b.startNs >= first + SteadyFromNs
                    && b.endNs() <= last - 200'000'000;
            });
        };
        const double tagged = levelOf(0);
        const double untagged = levelOf(1);
        const double taggedAgain = levelOf(2);
        qInfo("RMS %.4f, %.4f, %.4f: %.4f and %.4f of the untagged", tagged, untagged, taggedAgain,
            tagged / untagged, taggedAgain / untagged);
        QVERIFY(tagged > 0 && untagged > 0 && taggedAgain > 0);
        QVERIFY2(
            std::abs(tagged / untagged - MinusTenDb) <= GainTolerance, qPrintable(QString::number(tagged)));
        QVERIFY2(std::abs(taggedAgain / untagged - MinusTenDb) <= GainTolerance,
            qPrintable(QString::number(taggedAgain)));
        QVERIFY2(std::abs(untagged / referenceLevel(QStringLiteral("untagged.mp3")) - 1.0) <= SameTolerance,
            qPrintable(QString::number(untagged)));
    }

    // The switch acts on the file playing: the sound before it at one gain,
    // the sound decoded after it at the other.
    void switchActsOnTheFilePlaying_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("on, then off") << true;
        QTest::newRow("off, then on") << false;
    }
    void switchActsOnTheFilePlaying()
    {
        QFETCH(bool, before);
        const double reference = referenceLevel(QStringLiteral("untagged.mp3"));
        m_device.setEvenLoudness(before);
        QCOMPARE(send(openCommand(path(QStringLiteral("minus10.mp3")))), 0);
        m_recorder->clear();
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QVERIFY(waitForSoundPast(SwitchAtNs));
        const qint64 switchedAtNs = m_recorder->buffers().back().endNs();
        m_device.setEvenLoudness(!before);
        QVERIFY(waitForTheEnd());
        const std::vector<OutputBuffer> buffers = m_recorder->buffers();
        const double early = rmsOf(buffers,
            [&](const OutputBuffer &b) { return b.startNs >= SteadyFromNs && b.endNs() <= switchedAtNs; });
        const double late = rmsOf(buffers, [&](const OutputBuffer &b) {
            return b.startNs >= switchedAtNs + SwitchHeardNs && b.endNs() <= SteadyToNs;
        });
        qInfo("switched at %lld ms: RMS %.4f before, %.4f after, %.4f untagged", switchedAtNs / 1'000'000,
            early, late, reference);
        QVERIFY(early > 0 && late > 0 && reference > 0);
        const double quiet = before ? early : late;
        const double loud = before ? late : early;
        QVERIFY2(
            std::abs(quiet / reference - MinusTenDb) <= GainTolerance, qPrintable(QString::number(quiet)));
        QVERIFY2(std::abs(loud / reference - 1.0) <= SameTolerance, qPrintable(QString::number(loud)));
    }

    // rgvolume forgets the gains at the end of the file; played again after
    // the end, the file still plays at its gain.
    void playedAgainAfterTheEnd()
    {
        const double reference = referenceLevel(QStringLiteral("untagged.mp3"));
        const auto measured = [this] {
            return rmsOf(
                m_recorder->buffers(), [](const OutputBuffer &b) { return b.endNs() <= MeasuredNs; });
        };
        QCOMPARE(send(openCommand(path(QStringLiteral("minus10.mp3")))), 0);
        m_recorder->clear();
        QCOMPARE(send(QStringLiteral("play MP3Play from %1").arg(PlayFromMs)), 0);
        QVERIFY(waitForTheEnd());
        const double first = measured();
        m_recorder->clear();
        QCOMPARE(send(QStringLiteral("play MP3Play from %1").arg(PlayFromMs)), 0);
        QVERIFY(waitForTheEnd());
        const double again = measured();
        qInfo("RMS %.4f, then %.4f; %.4f untagged", first, again, reference);
        QVERIFY2(
            std::abs(first / reference - MinusTenDb) <= GainTolerance, qPrintable(QString::number(first)));
        QVERIFY2(
            std::abs(again / reference - MinusTenDb) <= GainTolerance, qPrintable(QString::number(again)));
    }

    // A span opened with a gain of its own (a cue sheet's) plays at that
    // gain while the switch is on, in place of the file's track gain; with
    // the switch off, at no gain; without the word, at the file's. Measured
    // on the middle part against the untagged file with the switch off.
    void spanAtItsOwnGain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("gain"); // the words after "to 2000"
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("ratio");
        const QString tagged = QStringLiteral("album-minus10.flac");
        const QString untagged = QStringLiteral("album.flac");
        const double minusSix = std::pow(10.0, -6.0 / 20.0);
        QTest::newRow("the span's -6 dB over the tag's -10, on")
            << tagged << QStringLiteral("gain -6") << true << minusSix;
        QTest::newRow("the span's -6.5 dB, untagged, on")
            << untagged << QStringLiteral("gain -6.5") << true << std::pow(10.0, -6.5 / 20.0);
        QTest::newRow("the span's 0 dB over the tag's -10, on")
            << tagged << QStringLiteral("gain 0") << true << 1.0;
        QTest::newRow("the span's -6 dB, off") << tagged << QStringLiteral("gain -6") << false << 1.0;
        QTest::newRow("no gain word: the tag's -10 dB, on") << tagged << QString() << true << MinusTenDb;
        QTest::newRow("no gain word, off") << tagged << QString() << false << 1.0;
    }
    void spanAtItsOwnGain()
    {
        QFETCH(QString, file);
        QFETCH(QString, gain);
        QFETCH(bool, on);
        QFETCH(double, ratio);
        m_device.setEvenLoudness(on);
        QCOMPARE(send(openSpanCommand(path(file), QStringLiteral("from 1000 to 2000 ") + gain)), 0);
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QVERIFY(waitForTheEnd());
        const double level = rmsOf(sinceTheLastMove(m_recorder->buffers()),
            [](const OutputBuffer &b) { return b.startNs >= SteadyFromNs && b.endNs() <= 900 * NsPerMs; });
        const double measured = level / AlbumPartRms[1];
        qInfo("RMS %.4f: %.4f of the part's", level, measured);
        QVERIFY2(std::abs(measured - ratio) <= GainTolerance, qPrintable(QString::number(measured)));
    }

    // Going on within the file, the next span's gain applies from the join
    // on, to the sample: no sound reaches the output across the join in one
    // piece, what comes before it has the gain before, and what comes after
    // has the next.
    void spanGainFromTheJoin()
    {
        const double minusSix = std::pow(10.0, -6.0 / 20.0);
        const double minusTwelve = std::pow(10.0, -12.0 / 20.0);
        QCOMPARE(
            send(openSpanCommand(path(QStringLiteral("album.flac")), QStringLiteral("to 2000 gain -6"))), 0);
        QVERIFY(m_device.offerNext(Alias, path(QStringLiteral("album.flac")), PlaySpan { 2000, -1, -12.0 }));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 1, 2000 + EndWaitMs);
        QVERIFY(waitForTheEnd());
        const std::vector<OutputBuffer> played = sinceTheLastMove(m_recorder->buffers());
        const qint64 join = 2000 * NsPerMs;
        for (const OutputBuffer &b : played)
            QVERIFY2(b.endNs() <= join || b.startNs >= join,
                qPrintable(QStringLiteral("%1 to %2 ns").arg(b.startNs).arg(b.endNs())));
        const auto levelIn = [&played](qint64 fromMs, qint64 toMs) {
            return rmsOf(played, [=](const OutputBuffer &b) {
                return b.startNs >= fromMs * NsPerMs && b.endNs() <= toMs * NsPerMs;
            });
        };
        const double middle = levelIn(1000, 2000) / AlbumPartRms[1];
        const double last = levelIn(2000, 3000) / AlbumPartRms[2];
        qInfo("before the join %.4f, after it %.4f", middle, last);
        QVERIFY2(std::abs(middle - minusSix) <= GainTolerance, qPrintable(QString::number(middle)));
        QVERIFY2(std::abs(last - minusTwelve) <= GainTolerance, qPrintable(QString::number(last)));
    }

    // Another file gone on to after the last part plays at the gain its
    // offer gave, from its first sound.
    void anotherFileAtItsSpanGain()
    {
        QCOMPARE(send(openSpanCommand(path(QStringLiteral("album.flac")), QStringLiteral("from 2000"))), 0);
        QVERIFY(m_device.offerNext(Alias, path(QStringLiteral("tone.flac")), PlaySpan { 0, -1, -6.0 }));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 1, 1000 + EndWaitMs);
        QVERIFY(waitForTheEnd());
        const std::vector<OutputBuffer> buffers = sinceTheLastMove(m_recorder->buffers());
        const double part = rmsOf(buffers, [](const OutputBuffer &b) { return b.stream == 0; });
        const double next = rmsOf(buffers, [](const OutputBuffer &b) { return b.stream == 1; });
        const double tone = 0.8 / std::sqrt(2.0);
        qInfo(
            "the last part at %.4f of its level, the next file at %.4f", part / AlbumPartRms[2], next / tone);
        QVERIFY2(std::abs(part / AlbumPartRms[2] - 1.0) <= GainTolerance, qPrintable(QString::number(part)));
        QVERIFY2(std::abs(next / tone - std::pow(10.0, -6.0 / 20.0)) <= GainTolerance,
            qPrintable(QString::number(next)));
    }

    // A file opened ahead plays with the switch as it is at its open.
    void openedAheadFollowsTheSwitch_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<double>("ratio");
        QTest::newRow("on, then off") << true << 1.0;
        QTest::newRow("off, then on") << false << MinusTenDb;
    }
    void openedAheadFollowsTheSwitch()
    {
        QFETCH(bool, prepared);
        QFETCH(double, ratio);
        const double reference = referenceLevel(QStringLiteral("untagged.mp3"));
        m_device.setEvenLoudness(prepared);
        m_device.prepareOpen(path(QStringLiteral("minus10.mp3")), CancelToken());
        m_device.setEvenLoudness(!prepared);
        const double tagged = playedLevel(QStringLiteral("minus10.mp3"));
        QVERIFY2(tagged > 0 && std::abs(tagged / reference - ratio) <= SameTolerance,
            qPrintable(QStringLiteral("%1 %2").arg(tagged).arg(reference)));
    }
};

QTEST_GUILESS_MAIN(TestEvenLoudness)
#include "tst_evenloudness.moc"
