// Going on from one local mp3 to the next through the device, heard through
// the recording sink, against its budget: no gap over 20 ms where the second
// file follows the first. Reported in milliseconds:
//   join_gap_ms         the second file's first sample against the first
//                       file's last, by their running times (negative: they
//                       overlap);
//   longest_gap_ms      the longest stretch between any two buffers;
//   longest_silence_ms  the longest run of silent samples in the whole
//                       stream, gaps counted as silence: the encoder's delay
//                       and padding at the join show here;
//   silence_at_join_ms  the silent run that spans the join.
#include "benchsupport.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/outputrecorder.h"
#include "playback/playbackpipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/") + QString::fromUtf8(name);
}

double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

qint64 framesNs(qint64 frames, int rate)
{
    return rate > 0 ? frames * 1'000'000'000 / rate : 0;
}

void GapBetweenTwoMp3Files(benchmark::State &state)
{
    const auto recorder = std::make_shared<OutputRecorder>();
    PlaybackPipeline::recordOutputTo(recorder);
    const QString alias = QStringLiteral("MP3Play");
    double worstJoin = 0, worstGap = 0, worstSilence = 0, worstJoinSilence = 0;
    for (auto _ : state) {
        recorder->clear();
        GstMciDevice device;
        if (device.sendString(QStringLiteral("open ") + quotedArgument(fixture("tone.mp3"))
                + QStringLiteral(" type MPEGVideo Alias MP3Play Wait"))
                != 0
            || !device.offerNext(alias, fixture("chime.mp3"))
            || device.sendString(QStringLiteral("play MP3Play")) != 0) {
            state.SkipWithError("the first file did not play, or the offer was refused");
            break;
        }
        QString mode = QStringLiteral("playing");
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        while (mode == QLatin1String("playing") && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            device.sendString(QStringLiteral("status MP3Play mode"), &mode);
        }
        if (device.chainedCount(alias) != 1 || mode != QLatin1String("stopped")) {
            state.SkipWithError("the device did not go on to the second file");
            break;
        }
        const std::vector<OutputBuffer> buffers = recorder->buffers();
        qint64 join = 0, longestGap = 0, longestSilence = 0, run = 0;
        for (size_t i = 0; i < buffers.size(); ++i) {
            const OutputBuffer &b = buffers[i];
            const qint64 gap = i == 0 ? 0 : b.startNs - buffers[i - 1].endNs();
            longestGap = std::max(longestGap, gap);
            const bool joining = i > 0 && b.stream != buffers[i - 1].stream;
            if (joining)
                join = gap;
            run += std::max<qint64>(gap, 0);
            if (b.silentHead == b.frames) {
                run += framesNs(b.frames, b.rate);
            } else {
                run += framesNs(b.silentHead, b.rate);
                longestSilence = std::max(longestSilence, run);
                run = framesNs(b.silentTail, b.rate);
            }
            longestSilence = std::max({ longestSilence, run, framesNs(b.longestSilent, b.rate) });
        }
        // The run across the join: the first file's silent tail, the gap and
        // the second file's silent head.
        qint64 tail = 0, head = 0;
        for (auto b = buffers.rbegin(); b != buffers.rend(); ++b) {
            if (b->stream != 0)
                continue;
            tail += framesNs(b->silentTail, b->rate);
            if (b->silentTail != b->frames)
                break;
        }
        for (const OutputBuffer &b : buffers) {
            if (b.stream != 1)
                continue;
            head += framesNs(b.silentHead, b.rate);
            if (b.silentHead != b.frames)
                break;
        }
        const qint64 joinSilence = tail + std::max<qint64>(join, 0) + head;
        worstJoin = std::max(worstJoin, ms(join));
        worstGap = std::max(worstGap, ms(longestGap));
        worstSilence = std::max(worstSilence, ms(longestSilence));
        worstJoinSilence = std::max(worstJoinSilence, ms(joinSilence));
    }
    PlaybackPipeline::recordOutputTo(nullptr);
    state.counters["join_gap_ms"] = worstJoin;
    state.counters["longest_gap_ms"] = worstGap;
    state.counters["longest_silence_ms"] = worstSilence;
    state.counters["silence_at_join_ms"] = worstJoinSilence;
}
// The worst of five goings-on.
BENCHMARK(GapBetweenTwoMp3Files)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
