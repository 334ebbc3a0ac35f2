#pragma once

#include "playback/outputrecorder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace tunvaro::test {

// The silence that spans the join of stream `to` to the one before it, in
// nanoseconds: the silent tail of the stream before, the gap between them
// by their running times, and the silent head of stream `to`. -1 when
// either stream did not reach the output.
inline qint64 silenceAtJoinNs(const std::vector<OutputBuffer> &buffers, int to)
{
    const auto ns = [](qint64 frames, int rate) { return rate > 0 ? frames * 1'000'000'000 / rate : 0; };
    const OutputBuffer *lastBefore = nullptr;
    const OutputBuffer *firstAfter = nullptr;
    qint64 tail = 0;
    for (const OutputBuffer &b : buffers) {
        if (b.stream != to - 1)
            continue;
        lastBefore = &b;
        tail = b.silentTail == b.frames ? tail + ns(b.frames, b.rate) : ns(b.silentTail, b.rate);
    }
    qint64 head = 0;
    for (const OutputBuffer &b : buffers) {
        if (b.stream != to)
            continue;
        if (!firstAfter)
            firstAfter = &b;
        head += ns(b.silentHead, b.rate);
        if (b.silentHead != b.frames)
            break;
    }
    if (!lastBefore || !firstAfter)
        return -1;
    return tail + std::max<qint64>(firstAfter->startNs - lastBefore->endNs(), 0) + head;
}

// The buffers played since the last move within the stream: those before
// it were made ready and never played.
inline std::vector<OutputBuffer> sinceTheLastMove(const std::vector<OutputBuffer> &buffers)
{
    int moves = 0;
    for (const OutputBuffer &b : buffers)
        moves = std::max(moves, b.moves);
    std::vector<OutputBuffer> played;
    std::copy_if(buffers.begin(), buffers.end(), std::back_inserter(played),
        [moves](const OutputBuffer &b) { return b.moves == moves; });
    return played;
}

// The RMS level of the buffers that pass, full scale being 1; -1 for none.
inline double rmsOf(
    const std::vector<OutputBuffer> &buffers,
    const std::function<bool(const OutputBuffer &)> &counted = [](const OutputBuffer &) { return true; })
{
    double power = 0.0;
    qint64 samples = 0;
    for (const OutputBuffer &buffer : buffers) {
        if (!counted(buffer))
            continue;
        power += buffer.sumOfSquares;
        samples += buffer.frames * buffer.channels;
    }
    return samples > 0 ? std::sqrt(power / double(samples)) : -1.0;
}

} // namespace tunvaro::test
