#include "../support/namedpipe.h"
#include "../support/outputjoin.h"
#include "../support/playbackfixtures.h"
#include "core/textconv.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/outputrecorder.h"
#include "playback/playbackpipeline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

using tunvaro::test::fixture;
using tunvaro::test::openCommand;

// Decoded lengths from how the fixtures were made: lame adds 1105 frames of
// delay and pads to whole 1152-frame mp3 frames, so 1.5 s at 44.1 kHz
// (66150 frames) becomes 59 mp3 frames, 1541 ms, and 1.0 s (44100) becomes
// 40 mp3 frames, 1045 ms; the wav is exactly its 1.5 s.
constexpr qint64 ToneMp3Ms = 59 * 1152 * 1000 / 44100;
constexpr qint64 ChimeMp3Ms = 40 * 1152 * 1000 / 44100;
constexpr qint64 ToneWavMs = 1500;
// The fixtures of make-more-types.sh hold 1500 ms of a sine at 0.8 of full
// scale, whose RMS level is 0.8 / sqrt 2; the lossy ones keep it within a
// few hundredths. GStreamer 1.22's AAC decoding of an M4A loses the last
// 448 of the 24000 samples at 16 kHz: 1472 ms is heard, and the file's
// segment still ends at 1500 ms, so 28 ms of silence follow it.
constexpr qint64 MoreTypesMs = 1500;
constexpr qint64 AacM4aHeardMs = (24000 - 448) * 1000 / 16000;
constexpr qint64 JoinSilenceLimitNs = 1'000'000;
constexpr qint64 AacM4aJoinSilenceLimitNs = JoinSilenceLimitNs + 448 * 1'000'000'000LL / 16000;
constexpr double ToneRms = 0.565685; // 0.8 / sqrt 2
constexpr double ToneRmsSlack = 0.03;
constexpr qint64 LengthSlackMs = 50;
// How far apart the end of one file and the start of the next may lie.
constexpr qint64 GapLimitNs = 20'000'000;

const QString Alias = QStringLiteral("MP3Play");

} // namespace

// The device going on from one file to an offered one, heard through a
// recording sink that notes every buffer that reaches the output.
class TestGapless : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    GstMciDevice m_device;
    std::shared_ptr<OutputRecorder> m_recorder = std::make_shared<OutputRecorder>();

    QString status(const QString &item)
    {
        QString reply;
        m_device.sendString(QStringLiteral("status MP3Play ") + item, &reply);
        return reply;
    }
    qint64 number(const QString &item) { return status(item).toLongLong(); }
    int send(const QString &command) { return m_device.sendString(command); }

    QString copy(const QString &fixtureName, const QString &name)
    {
        const QString target = m_dir.filePath(name);
        QFile::remove(target);
        if (!QFile::copy(fixture(fixtureName), target))
            qFatal("cannot copy %s", qPrintable(fixtureName));
        return target;
    }

    // The buffers of one stream, in the order they reached the output.
    std::vector<OutputBuffer> streamBuffers(int stream) const
    {
        std::vector<OutputBuffer> found;
        for (const OutputBuffer &buffer : m_recorder->buffers()) {
            if (buffer.stream == stream)
                found.push_back(buffer);
        }
        return found;
    }

    static qint64 playedMs(const std::vector<OutputBuffer> &buffers)
    {
        qint64 ns = 0;
        for (const OutputBuffer &buffer : buffers)
            ns += buffer.frames * 1'000'000'000 / buffer.rate;
        return ns / 1'000'000;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PlaybackPipeline::recordOutputTo(m_recorder);
    }

    void init()
    {
        m_recorder->clear();
        // A pipeline an earlier case let go of without waiting may still be
        // going on a loaded machine; each case counts only its own.
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackPipeline::pendingTeardowns(), 0, 10000);
    }
    void cleanup() { send(QStringLiteral("close all")); }

    // Each file offered while the one before plays follows it on the output
    // within the gap limit, and the status then speaks of the new file.
    void goesOnWithoutAGap_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<qint64>>("lengths");
        QTest::newRow("mp3, then an mp3") << QStringList { QStringLiteral("tone.mp3"),
            QStringLiteral("chime.mp3") } << QList<qint64> { ToneMp3Ms, ChimeMp3Ms };
        QTest::newRow("mp3, then a wav at another rate") << QStringList { QStringLiteral("chime.mp3"),
            QStringLiteral("tone.wav") } << QList<qint64> { ChimeMp3Ms, ToneWavMs };
        QTest::newRow("twice: mp3, mp3, mp3") << QStringList { QStringLiteral("chime.mp3"),
            QStringLiteral("chime.mp3"), QStringLiteral("tone.mp3") }
                                              << QList<qint64> { ChimeMp3Ms, ChimeMp3Ms, ToneMp3Ms };
    }
    void goesOnWithoutAGap()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<qint64>, lengths);
        QCOMPARE(send(openCommand(fixture(files.first()))), 0);
        QCOMPARE(m_device.chainedCount(Alias), 0);
        QVERIFY(m_device.offerNext(Alias, fixture(files.at(1))));
        QElapsedTimer sincePlay;
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        sincePlay.start();
        qint64 before = 0; // the length of the files gone through
        for (int next = 1; next < files.size(); ++next) {
            QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), next, int(lengths.at(next - 1)) + 2000);
            QCOMPARE(status(QStringLiteral("mode")), QStringLiteral("playing"));
            const qint64 length = number(QStringLiteral("length"));
            QVERIFY2(qAbs(length - lengths.at(next)) <= LengthSlackMs, qPrintable(QString::number(length)));
            // Counted from the new file's start: no further in than the time
            // played since the files before it ended (however late this
            // thread looks), and well short of where the old one would be.
            before += lengths.at(next - 1);
            const qint64 position = number(QStringLiteral("position"));
            QVERIFY2(position >= 0 && position <= sincePlay.elapsed() - before + 300,
                qPrintable(QStringLiteral("%1 ms into the file, %2 ms after play")
                               .arg(position)
                               .arg(sincePlay.elapsed())));
            if (next + 1 < files.size())
                QVERIFY(m_device.offerNext(Alias, fixture(files.at(next + 1))));
        }
        QTRY_COMPARE_WITH_TIMEOUT(
            status(QStringLiteral("mode")), QStringLiteral("stopped"), int(lengths.last()) + 2000);
        QCOMPARE(number(QStringLiteral("position")), number(QStringLiteral("length")));
        QCOMPARE(m_device.chainedCount(Alias), int(files.size()) - 1);

        for (int stream = 0; stream < files.size(); ++stream) {
            const std::vector<OutputBuffer> buffers = streamBuffers(stream);
            QVERIFY2(!buffers.empty(), qPrintable(QString::number(stream)));
            // All of each file reached the output, and nothing of a file
            // never offered.
            const qint64 played = playedMs(buffers);
            QVERIFY2(qAbs(played - lengths.at(stream)) <= LengthSlackMs,
                qPrintable(QStringLiteral("%1: %2").arg(stream).arg(played)));
            if (stream == 0)
                continue;
            const qint64 gap = buffers.front().startNs - streamBuffers(stream - 1).back().endNs();
            QVERIFY2(qAbs(gap) <= GapLimitNs, qPrintable(QStringLiteral("%1: %2 ns").arg(stream).arg(gap)));
        }
        QVERIFY(streamBuffers(int(files.size())).empty());
        // Within each file too, every buffer follows the one before.
        const std::vector<OutputBuffer> all = m_recorder->buffers();
        for (size_t i = 1; i < all.size(); ++i)
            QVERIFY2(qAbs(all[i].startNs - all[i - 1].endNs()) <= GapLimitNs, qPrintable(QString::number(i)));
    }

    // Offers are taken by the extensions of the two files alone, with the
    // dot, in any letter case; the offered file is not looked at yet.
    void offerTakenByType_data()
    {
        QTest::addColumn<QString>("opened"); // a fixture
        QTest::addColumn<QString>("offered"); // a name in the temporary folder
        QTest::addColumn<bool>("taken");
        const QString flac = QStringLiteral("tone.flac");
        QTest::newRow("FLAC to FLAC") << flac << QStringLiteral("next.flac") << true;
        QTest::newRow("FLAC in capitals") << flac << QStringLiteral("NEXT.FLAC") << true;
        QTest::newRow("Ogg to .oga") << QStringLiteral("tone.ogg") << QStringLiteral("next.oga") << true;
        QTest::newRow("Opus to .ogg") << QStringLiteral("tone.opus") << QStringLiteral("next.Ogg") << true;
        QTest::newRow("M4A to .opus")
            << QStringLiteral("tone-aac.m4a") << QStringLiteral("next.opus") << true;
        QTest::newRow("M4A to mp3") << QStringLiteral("tone-alac.m4a") << QStringLiteral("next.mp3") << true;
        QTest::newRow("WavPack to .m4a") << QStringLiteral("tone.wv") << QStringLiteral("next.M4A") << true;
        QTest::newRow("AIFF to .wv") << QStringLiteral("tone.aiff") << QStringLiteral("next.wv") << true;
        QTest::newRow("mp3 to .aif") << QStringLiteral("tone.mp3") << QStringLiteral("next.aif") << true;
        QTest::newRow("wav to .aiff") << QStringLiteral("tone.wav") << QStringLiteral("next.aiff") << true;
        QTest::newRow("no dot: \"nextwv\"") << flac << QStringLiteral("nextwv") << false;
        QTest::newRow("no dot: \"nextflac\"") << flac << QStringLiteral("nextflac") << false;
        QTest::newRow("more after the type") << flac << QStringLiteral("next.aiffx") << false;
        QTest::newRow("a type not played") << flac << QStringLiteral("next.aac") << false;
        QTest::newRow("FLAC to MIDI") << flac << QStringLiteral("tune.mid") << false;
        QTest::newRow("FLAC to asx") << flac << QStringLiteral("playlist.asx") << false;
        QTest::newRow("MIDI to FLAC") << QStringLiteral("tune.mid") << QStringLiteral("next.flac") << false;
    }
    void offerTakenByType()
    {
        QFETCH(QString, opened);
        QFETCH(QString, offered);
        QFETCH(bool, taken);
        QCOMPARE(send(openCommand(fixture(opened))), 0);
        QCOMPARE(m_device.offerNext(Alias, m_dir.filePath(offered)), taken);
    }

    // Each type heard at the output: played from a point within it, its rest
    // is heard, then a copy of it offered follows whole, with no silence at
    // the join (the tone's sound runs from its first sample to its last).
    void eachTypeGoesOnToItself_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("heard"); // ms of sound in the whole file
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("silenceLimitNs"); // at the join, not reached
        const qint64 none = JoinSilenceLimitNs;
        QTest::newRow("FLAC") << QStringLiteral("tone.flac") << MoreTypesMs << qint64(1000) << none;
        QTest::newRow("Ogg Vorbis") << QStringLiteral("tone.ogg") << MoreTypesMs << qint64(900) << none;
        QTest::newRow("Opus") << QStringLiteral("tone.opus") << MoreTypesMs << qint64(1100) << none;
        QTest::newRow("M4A, AAC") << QStringLiteral("tone-aac.m4a") << AacM4aHeardMs << qint64(800)
                                  << AacM4aJoinSilenceLimitNs;
        QTest::newRow("M4A, ALAC") << QStringLiteral("tone-alac.m4a") << MoreTypesMs << qint64(1000) << none;
        QTest::newRow("WavPack") << QStringLiteral("tone.wv") << MoreTypesMs << qint64(1200) << none;
        QTest::newRow("AIFF") << QStringLiteral("tone.aiff") << MoreTypesMs << qint64(700) << none;
    }
    void eachTypeGoesOnToItself()
    {
        QFETCH(QString, file);
        QFETCH(qint64, heard);
        QFETCH(qint64, from);
        QFETCH(qint64, silenceLimitNs);
        const QString second = copy(file, QStringLiteral("second.") + QFileInfo(file).suffix());
        QCOMPARE(send(openCommand(fixture(file))), 0);
        // The sound the open made ready, from the start, is not played.
        m_recorder->clear();
        QVERIFY(m_device.offerNext(Alias, second));
        QCOMPARE(send(QStringLiteral("play MP3Play from") + SpacedNumber(from)), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 1, int(heard - from) + 2000);
        QTRY_COMPARE_WITH_TIMEOUT(
            status(QStringLiteral("mode")), QStringLiteral("stopped"), int(heard) + 2000);

        const std::vector<OutputBuffer> rest = streamBuffers(0);
        const std::vector<OutputBuffer> next = streamBuffers(1);
        QVERIFY2(qAbs(playedMs(rest) - (heard - from)) <= LengthSlackMs,
            qPrintable(QString::number(playedMs(rest))));
        QVERIFY2(qAbs(playedMs(next) - heard) <= LengthSlackMs, qPrintable(QString::number(playedMs(next))));
        for (const auto &buffers : { rest, next }) {
            const double rms = rmsOf(buffers);
            QVERIFY2(qAbs(rms - ToneRms) <= ToneRmsSlack, qPrintable(QString::number(rms)));
        }
        const qint64 silentNs = silenceAtJoinNs(m_recorder->buffers(), 1);
        QVERIFY2(
            silentNs >= 0 && silentNs < silenceLimitNs, qPrintable(QStringLiteral("%1 ns").arg(silentNs)));
    }

    // An offer withdrawn before the end leaves the end as it was: mode
    // "stopped" and nothing more on the output.
    void withdrawnOfferEndsAsBefore_data()
    {
        QTest::addColumn<QString>("withdrawal");
        QTest::newRow("empty offer") << QStringLiteral("empty");
        QTest::newRow("pause, resume") << QStringLiteral("pause");
        QTest::newRow("stop, play") << QStringLiteral("stop");
    }
    void withdrawnOfferEndsAsBefore()
    {
        QFETCH(QString, withdrawal);
        QCOMPARE(send(openCommand(fixture(QStringLiteral("chime.mp3")))), 0);
        QVERIFY(m_device.offerNext(Alias, fixture(QStringLiteral("tone.mp3"))));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        if (withdrawal == QLatin1String("empty")) {
            QVERIFY(m_device.offerNext(Alias, QString()));
        } else if (withdrawal == QLatin1String("pause")) {
            QCOMPARE(send(QStringLiteral("pause MP3Play")), 0);
            QCOMPARE(send(QStringLiteral("resume MP3Play")), 0);
        } else {
            QCOMPARE(send(QStringLiteral("stop MP3Play")), 0);
            QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        }
        QCOMPARE(status(QStringLiteral("mode")), QStringLiteral("playing"));
        QTRY_COMPARE_WITH_TIMEOUT(status(QStringLiteral("mode")), QStringLiteral("stopped"), 3000);
        QCOMPARE(number(QStringLiteral("position")), number(QStringLiteral("length")));
        QVERIFY2(qAbs(number(QStringLiteral("length")) - ChimeMp3Ms) <= LengthSlackMs,
            qPrintable(status(QStringLiteral("length"))));
        QCOMPARE(m_device.chainedCount(Alias), 0);
        QVERIFY(streamBuffers(1).empty());
        // The end came with no offer standing: an offer now is too late.
        QVERIFY(!m_device.offerNext(Alias, fixture(QStringLiteral("tone.mp3"))));
    }

    // A move within the file ("play ... from": the progress bar, Rewind,
    // Forward, a media client's Seek) keeps the offer standing, back or
    // forward, from playing or paused: the next file follows in the same
    // stream with no silence at the join. Two copies of the wav, whose sound
    // runs to its last sample, so that any silence there is the device's.
    void aMoveKeepsTheOffer_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<bool>("pausedFirst");
        QTest::newRow("back to the start") << qint64(0) << false;
        QTest::newRow("forward") << qint64(900) << false;
        QTest::newRow("forward from paused") << qint64(900) << true;
    }
    void aMoveKeepsTheOffer()
    {
        QFETCH(qint64, target);
        QFETCH(bool, pausedFirst);
        const QString second = copy(QStringLiteral("tone.wav"), QStringLiteral("second.wav"));
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
        QVERIFY(m_device.offerNext(Alias, second));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(number(QStringLiteral("position")) >= 200, 3000);
        if (pausedFirst) {
            // A pause withdraws the offer; the window offers again on resume.
            QCOMPARE(send(QStringLiteral("pause MP3Play")), 0);
            QVERIFY(m_device.offerNext(Alias, second));
        }
        QCOMPARE(send(QStringLiteral("play MP3Play from") + SpacedNumber(target)), 0);
        const qint64 landed = number(QStringLiteral("position"));
        QVERIFY2(qAbs(landed - target) <= 50, qPrintable(QString::number(landed)));
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 1, int(ToneWavMs) + 2000);
        QTRY_COMPARE_WITH_TIMEOUT(
            status(QStringLiteral("mode")), QStringLiteral("stopped"), int(ToneWavMs) + 2000);

        const std::vector<OutputBuffer> next = streamBuffers(1);
        QVERIFY2(
            qAbs(playedMs(next) - ToneWavMs) <= LengthSlackMs, qPrintable(QString::number(playedMs(next))));
        const qint64 silentNs = silenceAtJoinNs(m_recorder->buffers(), 1);
        QVERIFY2(silentNs >= 0 && silentNs < 1'000'000, qPrintable(QStringLiteral("%1 ns").arg(silentNs)));
    }

    // An offer the device cannot chain is refused at once (by its type or
    // alias); one whose file is not there, or not a readable regular file
    // with sound in it, stands but is not gone on to when the end comes,
    // since the file is only looked at then, off the caller's thread. Either
    // way the open file ends as it would have.
    void offersNotGoneOn_data()
    {
        QTest::addColumn<QString>("opened"); // a fixture
        QTest::addColumn<QString>("offered"); // in the temporary folder
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("stands"); // offerNext's answer
        const QString mp3 = QStringLiteral("tone.mp3");
        QTest::newRow("missing file") << mp3 << QStringLiteral("absent.mp3") << Alias << true;
        QTest::newRow("empty file") << mp3 << QStringLiteral("empty.mp3") << Alias << true;
        QTest::newRow("folder") << mp3 << QStringLiteral("folder.mp3") << Alias << true;
        QTest::newRow("named pipe") << mp3 << QStringLiteral("pipe.mp3") << Alias << true;
        QTest::newRow("MIDI file") << mp3 << QStringLiteral("tune.mid") << Alias << false;
        QTest::newRow("asx playlist") << mp3 << QStringLiteral("playlist.asx") << Alias << false;
        QTest::newRow("a type not played") << mp3 << QStringLiteral("notes.txt") << Alias << false;
        QTest::newRow("alias not open")
            << mp3 << QStringLiteral("chime.mp3") << QStringLiteral("Other") << false;
        QTest::newRow("after a MIDI file")
            << QStringLiteral("tune.mid") << QStringLiteral("chime.mp3") << Alias << false;
        QTest::newRow("after an asx")
            << QStringLiteral("playlist.asx") << QStringLiteral("chime.mp3") << Alias << false;
    }
    void offersNotGoneOn()
    {
        QFETCH(QString, opened);
        QFETCH(QString, offered);
        QFETCH(QString, alias);
        QFETCH(bool, stands);
        for (const QString &name : { QStringLiteral("tune.mid"), QStringLiteral("playlist.asx"),
                 QStringLiteral("empty.mp3"), QStringLiteral("chime.mp3") })
            copy(name, name);
        QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not sound\n") > 0);
        text.close();
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.mp3"));
        const QString pipe = m_dir.filePath(QStringLiteral("pipe.mp3"));
        if (!QFileInfo::exists(pipe))
            QVERIFY(makeNamedPipe(pipe));

        QCOMPARE(send(openCommand(fixture(opened))), 0);
        PipeWatchdog watchdog(pipe, std::chrono::seconds(5));
        QCOMPARE(m_device.offerNext(alias, m_dir.filePath(offered)), stands);
        // The open file ends as it would have.
        QCOMPARE(send(QStringLiteral("play MP3Play from 1200")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(status(QStringLiteral("mode")), QStringLiteral("stopped"), 3000);
        QCOMPARE(m_device.chainedCount(Alias), 0);
        QVERIFY(!watchdog.fired());
    }

    // Once the device has gone for an offer, neither a withdrawal nor
    // another offer changes what follows.
    void aTakenOfferStands()
    {
        QCOMPARE(send(openCommand(fixture(QStringLiteral("chime.mp3")))), 0);
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        const QString next = fixture(QStringLiteral("tone.mp3"));
        // Offered again and again until it is taken: from then on until
        // the switch every offer is refused.
        bool taken = false;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                taken = !m_device.offerNext(Alias, next);
                return taken || m_device.chainedCount(Alias) > 0;
            },
            3000));
        QVERIFY2(taken, "the switch came before any offer was refused");
        QVERIFY(!m_device.offerNext(Alias, QString()));
        QVERIFY(!m_device.offerNext(Alias, fixture(QStringLiteral("tone.wav"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 1, 2000);
        QVERIFY2(qAbs(number(QStringLiteral("length")) - ToneMp3Ms) <= LengthSlackMs,
            qPrintable(status(QStringLiteral("length"))));
        // After the switch the file after the new one may be offered.
        QVERIFY(m_device.offerNext(Alias, fixture(QStringLiteral("chime.mp3"))));
    }

    // A file that passes every check but cannot be decoded ends playing at
    // the switch, as the end of the file would.
    void undecodableAtTheSwitchEndsPlaying()
    {
        const QString broken = copy(QStringLiteral("broken.mp3"), QStringLiteral("broken.mp3"));
        QCOMPARE(send(openCommand(fixture(QStringLiteral("chime.mp3")))), 0);
        QVERIFY(m_device.offerNext(Alias, broken));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(status(QStringLiteral("mode")), QStringLiteral("stopped"), 4000);
        QVERIFY(streamBuffers(1).empty());
        // The alias still answers, plays again and closes.
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QCOMPARE(send(QStringLiteral("close MP3Play")), 0);
        QCOMPARE(PlaybackPipeline::pendingTeardowns(), 0);
    }

    // Closing with an offer standing, or taken and not yet started, is a
    // close like any other, and a new open starts with no offer.
    void closeDuringAnOffer_data()
    {
        QTest::addColumn<int>("playedMs");
        QTest::newRow("offer standing") << 100;
        QTest::newRow("near the end") << int(ChimeMp3Ms) - 30;
        QTest::newRow("about at the switch") << int(ChimeMp3Ms);
    }
    void closeDuringAnOffer()
    {
        QFETCH(int, playedMs);
        QCOMPARE(send(openCommand(fixture(QStringLiteral("chime.mp3")))), 0);
        QVERIFY(m_device.offerNext(Alias, fixture(QStringLiteral("tone.mp3"))));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            number(QStringLiteral("position")) >= playedMs || m_device.chainedCount(Alias) > 0, 3000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(send(QStringLiteral("close MP3Play")), 0);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(PlaybackPipeline::pendingTeardowns(), 0);
        QVERIFY(!m_device.offerNext(Alias, fixture(QStringLiteral("tone.mp3"))));
        QCOMPARE(m_device.chainedCount(Alias), 0);

        QCOMPARE(send(openCommand(fixture(QStringLiteral("chime.mp3")))), 0);
        QCOMPARE(m_device.chainedCount(Alias), 0);
        QCOMPARE(send(QStringLiteral("play MP3Play from 900")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(status(QStringLiteral("mode")), QStringLiteral("stopped"), 3000);
        QCOMPARE(m_device.chainedCount(Alias), 0);
    }
};

QTEST_GUILESS_MAIN(TestGapless)
#include "tst_gapless.moc"
