#include "../support/outputjoin.h"
#include "../support/playbackfixtures.h"
#include "playback/gstmcidevice.h"
#include "playback/outputrecorder.h"
#include "playback/padstream.h"
#include "playback/playbackpipeline.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace tunvaro;
using namespace tunvaro::test;

Q_DECLARE_METATYPE(tunvaro::PlaySpan)

namespace {

// album.flac (make-album.sh): 3000 ms at 16 kHz, mono, in three parts of
// 1000 ms each, cosines at 0.8, 0.4 and 0.2 of full scale, so of an RMS
// level of 0.8, 0.4 and 0.2 over the square root of 2.
constexpr int Rate = 16000;
constexpr qint64 AlbumMs = 3000;
const double PartRms[] = { 0.8 / std::sqrt(2.0), 0.4 / std::sqrt(2.0), 0.2 / std::sqrt(2.0) };
// Frames heard against frames meant: the decoder's own rounding at the
// start of a move, and nothing more.
constexpr qint64 FrameSlack = 2;
constexpr double LevelSlack = 0.05; // of the level
constexpr qint64 NoSilenceNs = 1'000'000;
constexpr qint64 NsPerMs = 1'000'000;
// How long past its length a span may take to end, on a loaded machine.
constexpr int EndSlackMs = 3000;

const QString Alias = QStringLiteral("MP3Play");

QString album()
{
    return fixture("album.flac");
}

constexpr qint64 framesOfMs(qint64 ms)
{
    return ms * Rate / 1000;
}

qint64 framesIn(const std::vector<OutputBuffer> &buffers)
{
    qint64 frames = 0;
    for (const OutputBuffer &b : buffers)
        frames += b.frames;
    return frames;
}

// The longest silence anywhere in buffers, the gaps between them by their
// running times included, in ns.
qint64 longestSilenceNs(const std::vector<OutputBuffer> &buffers)
{
    const auto ns = [](qint64 frames, int rate) { return rate > 0 ? frames * 1'000'000'000 / rate : 0; };
    qint64 longest = 0;
    qint64 run = 0; // the silence that ends where the buffer before ended
    for (size_t i = 0; i < buffers.size(); ++i) {
        const OutputBuffer &b = buffers[i];
        if (i > 0)
            run += std::max<qint64>(b.startNs - buffers[i - 1].endNs(), 0);
        longest = std::max({ longest, ns(b.longestSilent, b.rate), run + ns(b.silentHead, b.rate) });
        run = b.silentHead == b.frames ? run + ns(b.frames, b.rate) : ns(b.silentTail, b.rate);
    }
    return std::max(longest, run);
}

bool levelIs(double measured, double expected)
{
    return measured > 0 && std::abs(measured / expected - 1.0) <= LevelSlack;
}

} // namespace

// A part of a file (a cue sheet's track) opened as a file of its own: the
// real engine, heard through the recording sink.
class TestSpans : public QObject {
    Q_OBJECT

    GstMciDevice m_device;
    std::shared_ptr<OutputRecorder> m_recorder = std::make_shared<OutputRecorder>();

    QString status(const QString &item) { return statusOf(m_device, item); }
    qint64 number(const QString &item) { return status(item).toLongLong(); }
    int send(const QString &command) { return m_device.sendString(command); }
    QString mode() { return status(QStringLiteral("mode")); }

private slots:
    void initTestCase() { PlaybackPipeline::recordOutputTo(m_recorder); }
    void cleanupTestCase() { PlaybackPipeline::recordOutputTo(nullptr); }
    void init()
    {
        m_device.setEvenLoudness(true);
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackPipeline::pendingTeardowns(), 0, 10000);
        m_recorder->clear();
    }
    void cleanup() { send(QStringLiteral("close all")); }

    // The frames of a buffer that start before a point: the rule that cuts
    // the buffer holding a span's end. Frame k starts at k / rate s, and a
    // timestamp is that time rounded down to the ns.
    void framesBefore_data()
    {
        QTest::addColumn<qint64>("startNs");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("atNs");
        QTest::addColumn<qint64>("before");
        const qint64 s = 1'000'000'000;
        QTest::newRow("point before the buffer") << s << qint64(4096) << 16000 << s / 2 << qint64(0);
        QTest::newRow("point on the first frame") << s << qint64(4096) << 16000 << s << qint64(0);
        QTest::newRow("1 ns after the first frame's start")
            << s << qint64(4096) << 16000 << s + 1 << qint64(1);
        // Frame 4095 starts at 4095 / 16000 s = 255,937,500 ns.
        QTest::newRow("point on the last frame")
            << qint64(0) << qint64(4096) << 16000 << qint64(255'937'500) << qint64(4095);
        QTest::newRow("1 ns after the last frame's start")
            << qint64(0) << qint64(4096) << 16000 << qint64(255'937'501) << qint64(4096);
        QTest::newRow("point where the buffer ends")
            << qint64(0) << qint64(4096) << 16000 << qint64(256'000'000) << qint64(4096);
        QTest::newRow("point far after") << qint64(0) << qint64(4096) << 16000 << 100 * s << qint64(4096);
        // Frame 44101 at 44.1 kHz starts at 1,000,022,675.7 ns, stamped
        // 1,000,022,675; frames 44101 to 44144 start before 1.001 s (frame
        // 44145 at 1,001,020,408.2 ns does not).
        QTest::newRow("timestamp rounded down, 44.1 kHz")
            << qint64(1'000'022'675) << qint64(1152) << 44100 << qint64(1'001'000'000) << qint64(44);
        QTest::newRow("a whole second at 44.1 kHz")
            << qint64(0) << qint64(50000) << 44100 << s << qint64(44100);
        QTest::newRow("no rate") << qint64(0) << qint64(4096) << 0 << s << qint64(0);
        QTest::newRow("no frames") << qint64(0) << qint64(0) << 16000 << s << qint64(0);
    }
    void framesBefore()
    {
        QFETCH(qint64, startNs);
        QFETCH(qint64, frames);
        QFETCH(int, rate);
        QFETCH(qint64, atNs);
        QFETCH(qint64, before);
        QCOMPARE(tunvaro::framesBefore(startNs, frames, rate, atNs), before);
    }

    // A span answers as a file of its length: it starts at 0, plays its
    // own sound only, to the sample, and ends "stopped" at its length.
    void playsAsAFile_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("part"); // whose sound it is
        QTest::newRow("first part") << QStringLiteral("to 1000") << qint64(1000) << 0;
        QTest::newRow("middle part") << QStringLiteral("from 1000 to 2000") << qint64(1000) << 1;
        QTest::newRow("last part, to the file's end") << QStringLiteral("from 2000") << qint64(1000) << 2;
        QTest::newRow("to past the file's end") << QStringLiteral("from 2000 to 9000") << qint64(1000) << 2;
        QTest::newRow("to at the file's end") << QStringLiteral("from 2000 to 3000") << qint64(1000) << 2;
        // 1250 ms is frame 20000 and 1730 ms frame 27680: both inside FLAC
        // blocks of 4096 frames.
        QTest::newRow("within a part, inside the blocks")
            << QStringLiteral("FROM 1250 TO 1730") << qint64(480) << 1;
        QTest::newRow("to before from, in capitals") << QStringLiteral("To 1000 From 0") << qint64(1000) << 0;
        QTest::newRow("last ms of the file") << QStringLiteral("from 2999") << qint64(1) << 2;
    }
    void playsAsAFile()
    {
        QFETCH(QString, words);
        QFETCH(qint64, length);
        QFETCH(int, part);
        QCOMPARE(send(openSpanCommand(album(), words)), 0);
        QCOMPARE(number(QStringLiteral("length")), length);
        QCOMPARE(number(QStringLiteral("position")), qint64(0));
        QCOMPARE(mode(), QStringLiteral("stopped"));
        QCOMPARE(m_device.positionOf(Alias), qint64(0));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), int(length) + EndSlackMs);
        QCOMPARE(number(QStringLiteral("position")), length);
        QCOMPARE(m_device.positionOf(Alias), length);
        QCOMPARE(number(QStringLiteral("length")), length);

        const std::vector<OutputBuffer> played = sinceTheLastMove(m_recorder->buffers());
        const qint64 frames = framesIn(played);
        QVERIFY2(std::abs(frames - framesOfMs(length)) <= FrameSlack, qPrintable(QString::number(frames)));
        if (length >= 100) {
            const double level = rmsOf(played);
            QVERIFY2(levelIs(level, PartRms[part]), qPrintable(QString::number(level)));
        }
    }

    // "play ... from" counts from the span's start; a plain play after the
    // span's end plays it again from its start.
    void playFromWithinAndAgain()
    {
        QCOMPARE(send(openSpanCommand(album(), QStringLiteral("from 1000 to 2000"))), 0);
        QCOMPARE(send(QStringLiteral("play MP3Play from 600")), 0);
        const qint64 landed = number(QStringLiteral("position"));
        QVERIFY2(landed >= 600 && landed <= 800, qPrintable(QString::number(landed)));
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), 400 + EndSlackMs);
        QCOMPARE(number(QStringLiteral("position")), qint64(1000));
        std::vector<OutputBuffer> played = sinceTheLastMove(m_recorder->buffers());
        QVERIFY2(std::abs(framesIn(played) - framesOfMs(400)) <= FrameSlack,
            qPrintable(QString::number(framesIn(played))));

        m_recorder->clear();
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        const qint64 restarted = number(QStringLiteral("position"));
        QVERIFY2(restarted <= 200, qPrintable(QString::number(restarted)));
        QCOMPARE(mode(), QStringLiteral("playing"));
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), 1000 + EndSlackMs);
        played = sinceTheLastMove(m_recorder->buffers());
        QVERIFY2(std::abs(framesIn(played) - framesOfMs(1000)) <= FrameSlack,
            qPrintable(QString::number(framesIn(played))));
        QVERIFY2(levelIs(rmsOf(played), PartRms[1]), qPrintable(QString::number(rmsOf(played))));

        // Beyond the length: at the end at once.
        QCOMPARE(send(QStringLiteral("play MP3Play from 5000")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), EndSlackMs);
        QCOMPARE(number(QStringLiteral("position")), qint64(1000));
    }

    // A span that starts at or past the file's end is refused, and leaves
    // the alias free.
    void startPastTheEndRefused_data()
    {
        QTest::addColumn<QString>("words");
        QTest::newRow("from the file's end") << QStringLiteral("from 3000");
        QTest::newRow("from past it") << QStringLiteral("from 3500 to 4000");
    }
    void startPastTheEndRefused()
    {
        QFETCH(QString, words);
        const int code = send(openSpanCommand(album(), words));
        QCOMPARE(code, toCode(MciError::SpanPastEnd));
        QVERIFY(m_device.errorString(code).contains(QLatin1String("past the end")));
        QCOMPARE(send(QStringLiteral("status MP3Play mode")), toCode(MciError::AliasNotOpen));
        QCOMPARE(send(openSpanCommand(album(), QStringLiteral("from 2000"))), 0);
    }

    // The parts of one file offered in turn while each plays: one stream,
    // never moved, with no silence anywhere; each part's status from its
    // own start, and the last ends where the file ends.
    void goesOnWithinTheFile()
    {
        QCOMPARE(send(openSpanCommand(album(), QStringLiteral("to 1000"))), 0);
        QVERIFY(m_device.offerNext(Alias, album(), PlaySpan { 1000, 2000, {} }));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        const int movesAtPlay = sinceTheLastMove(m_recorder->buffers()).front().moves;
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 1, 1000 + EndSlackMs);
        QCOMPARE(mode(), QStringLiteral("playing"));
        QCOMPARE(number(QStringLiteral("length")), qint64(1000));
        qint64 position = number(QStringLiteral("position"));
        QVERIFY2(position < 400, qPrintable(QString::number(position)));
        QVERIFY(m_device.offerNext(Alias, album(), PlaySpan { 2000, -1, {} }));
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 2, 1000 + EndSlackMs);
        QCOMPARE(number(QStringLiteral("length")), qint64(1000));
        position = m_device.positionOf(Alias);
        QVERIFY2(position < 400, qPrintable(QString::number(position)));
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), 1000 + EndSlackMs);
        QCOMPARE(number(QStringLiteral("position")), qint64(1000));
        QCOMPARE(m_device.chainedCount(Alias), 2);

        const std::vector<OutputBuffer> all = m_recorder->buffers();
        const std::vector<OutputBuffer> played = sinceTheLastMove(all);
        // Opened once: no stream started after the file's own, and no move
        // since the play.
        for (const OutputBuffer &b : all)
            QCOMPARE(b.stream, 0);
        QCOMPARE(played.front().moves, movesAtPlay);
        QVERIFY2(std::abs(framesIn(played) - framesOfMs(AlbumMs)) <= FrameSlack,
            qPrintable(QString::number(framesIn(played))));
        const qint64 silence = longestSilenceNs(played);
        QVERIFY2(silence < NoSilenceNs, qPrintable(QStringLiteral("%1 ns").arg(silence)));
        for (int part = 0; part < 3; ++part) {
            const qint64 from = part * 1000 * NsPerMs + 100 * NsPerMs;
            const qint64 to = from + 800 * NsPerMs;
            const double level
                = rmsOf(played, [&](const OutputBuffer &b) { return b.startNs >= from && b.endNs() <= to; });
            QVERIFY2(
                levelIs(level, PartRms[part]), qPrintable(QStringLiteral("%1: %2").arg(part).arg(level)));
        }
    }

    // A move keeps the join standing; a pause or stop withdraws it, and the
    // span then ends at its end. The offer comes back when the window
    // offers again.
    void aMoveKeepsTheJoin_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("chained");
        QTest::newRow("play from") << QStringLiteral("play MP3Play from 100") << 1;
        QTest::newRow("pause, resume") << QStringLiteral("pause") << 0;
        QTest::newRow("stop, play") << QStringLiteral("stop") << 0;
    }
    void aMoveKeepsTheJoin()
    {
        QFETCH(QString, after);
        QFETCH(int, chained);
        // Two parts, so that the sound decoded ahead at the open (about a
        // second of it) has not reached the join, and the offer stands.
        QCOMPARE(send(openSpanCommand(album(), QStringLiteral("to 2000"))), 0);
        QVERIFY(m_device.offerNext(Alias, album(), PlaySpan { 2000, -1, {} }));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        if (after == QLatin1String("pause")) {
            QCOMPARE(send(QStringLiteral("pause MP3Play")), 0);
            QCOMPARE(send(QStringLiteral("resume MP3Play")), 0);
        } else if (after == QLatin1String("stop")) {
            QCOMPARE(send(QStringLiteral("stop MP3Play")), 0);
            QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        } else {
            QCOMPARE(send(after), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), 3000 + EndSlackMs);
        QCOMPARE(m_device.chainedCount(Alias), chained);
        QCOMPARE(number(QStringLiteral("position")), qint64(chained == 1 ? 1000 : 2000));
        const std::vector<OutputBuffer> played = sinceTheLastMove(m_recorder->buffers());
        const qint64 heard = chained == 1 ? 2900 : 2000;
        QVERIFY2(std::abs(framesIn(played) - framesOfMs(heard)) <= FrameSlack,
            qPrintable(QString::number(framesIn(played))));
        const qint64 silence = longestSilenceNs(played);
        QVERIFY2(silence < NoSilenceNs, qPrintable(QStringLiteral("%1 ns").arg(silence)));
        // The last sound heard is the second part's when it did not go on.
        const double last = rmsOf({ played.back() });
        QVERIFY2(levelIs(last, PartRms[1 + chained]), qPrintable(QString::number(last)));
    }

    // What an offer may be while a span plays.
    void offersWhileASpanPlays_data()
    {
        QTest::addColumn<QString>("words"); // of the open
        QTest::addColumn<QString>("offered");
        QTest::addColumn<PlaySpan>("span");
        QTest::addColumn<bool>("stands");
        const QString flac = fixture("tone.flac");
        QTest::newRow("the next part")
            << QStringLiteral("to 1000") << album() << PlaySpan { 1000, 2000, {} } << true;
        QTest::newRow("the next part, to past the file's end")
            << QStringLiteral("from 1000 to 2000") << album() << PlaySpan { 2000, 9000, {} } << true;
        // A gain of its own is taken only while the join is not decoded
        // yet: the engine decodes up to about a second ahead of what is
        // heard, already before play, so the join lies two seconds in.
        QTest::newRow("the next part, with its gain")
            << QStringLiteral("to 2000") << album() << PlaySpan { 2000, -1, -3.5 } << true;
        QTest::newRow("the same file at another point")
            << QStringLiteral("to 1000") << album() << PlaySpan { 2000, -1, {} } << false;
        QTest::newRow("the same file from before the end")
            << QStringLiteral("to 1000") << album() << PlaySpan { 999, -1, {} } << false;
        QTest::newRow("the same file from its start, after the last part")
            << QStringLiteral("from 2000") << album() << PlaySpan { 0, 1000, {} } << true;
        QTest::newRow("another file after a part that ends before the file's end")
            << QStringLiteral("to 1000") << flac << PlaySpan {} << false;
        QTest::newRow("another file after the last part")
            << QStringLiteral("from 2000") << flac << PlaySpan {} << true;
        QTest::newRow("another file from a later point")
            << QStringLiteral("from 2000") << flac << PlaySpan { 500, -1, {} } << false;
        QTest::newRow("an empty span")
            << QStringLiteral("to 1000") << album() << PlaySpan { 1000, 1000, {} } << false;
    }
    void offersWhileASpanPlays()
    {
        QFETCH(QString, words);
        QFETCH(QString, offered);
        QFETCH(PlaySpan, span);
        QFETCH(bool, stands);
        QCOMPARE(send(openSpanCommand(album(), words)), 0);
        QCOMPARE(m_device.offerNext(Alias, offered, span), stands);
    }

    // Another file after the last part goes on as files do, and its own
    // span's end and length count from the switch.
    void anotherFileAfterTheLastPart_data()
    {
        QTest::addColumn<PlaySpan>("span");
        QTest::addColumn<qint64>("length");
        QTest::newRow("whole") << PlaySpan {} << qint64(1500);
        QTest::newRow("to 700") << PlaySpan { 0, 700, {} } << qint64(700);
    }
    void anotherFileAfterTheLastPart()
    {
        QFETCH(PlaySpan, span);
        QFETCH(qint64, length);
        QCOMPARE(send(openSpanCommand(album(), QStringLiteral("from 2000"))), 0);
        QVERIFY(m_device.offerNext(Alias, fixture("tone.flac"), span));
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_device.chainedCount(Alias), 1, 1000 + EndSlackMs);
        QCOMPARE(number(QStringLiteral("length")), length);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), int(length) + EndSlackMs);
        QCOMPARE(number(QStringLiteral("position")), length);
        std::vector<OutputBuffer> next;
        for (const OutputBuffer &b : m_recorder->buffers()) {
            if (b.stream == 1)
                next.push_back(b);
        }
        QVERIFY2(std::abs(framesIn(next) - framesOfMs(length)) <= FrameSlack,
            qPrintable(QString::number(framesIn(next))));
        const qint64 silence = silenceAtJoinNs(m_recorder->buffers(), 1);
        QVERIFY2(silence >= 0 && silence < NoSilenceNs, qPrintable(QStringLiteral("%1 ns").arg(silence)));
    }

    // Opened ahead at a point of the file: an open of a span holding it,
    // then a play to it, finds the file there.
    void preparedAtAPointOfTheFile_data()
    {
        QTest::addColumn<qint64>("preparedAt"); // in the file
        QTest::addColumn<QString>("play");
        QTest::addColumn<qint64>("lowest");
        QTest::addColumn<qint64>("highest");
        QTest::newRow("the span's start, plain play")
            << qint64(1000) << QStringLiteral("play MP3Play") << qint64(0) << qint64(200);
        QTest::newRow("within the span, play from there")
            << qint64(1400) << QStringLiteral("play MP3Play from 400") << qint64(400) << qint64(600);
        QTest::newRow("within the span, plain play from its start")
            << qint64(1400) << QStringLiteral("play MP3Play") << qint64(0) << qint64(200);
        QTest::newRow("outside the span")
            << qint64(2500) << QStringLiteral("play MP3Play from 300") << qint64(300) << qint64(500);
    }
    void preparedAtAPointOfTheFile()
    {
        QFETCH(qint64, preparedAt);
        QFETCH(QString, play);
        QFETCH(qint64, lowest);
        QFETCH(qint64, highest);
        m_device.prepareOpenAt(album(), preparedAt, CancelToken());
        QCOMPARE(send(openSpanCommand(album(), QStringLiteral("from 1000 to 2000"))), 0);
        QCOMPARE(number(QStringLiteral("length")), qint64(1000));
        QCOMPARE(send(play), 0);
        const qint64 at = number(QStringLiteral("position"));
        QVERIFY2(at >= lowest && at <= highest, qPrintable(QString::number(at)));
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), 1000 + EndSlackMs);
        QCOMPARE(number(QStringLiteral("position")), qint64(1000));
        // Nothing of the part after the span.
        const std::vector<OutputBuffer> played = sinceTheLastMove(m_recorder->buffers());
        QVERIFY(levelIs(rmsOf({ played.back() }), PartRms[1]));
    }
};

QTEST_GUILESS_MAIN(TestSpans)
#include "tst_spans.moc"
