#pragma once

#include <QtGlobal>

#include <mutex>
#include <vector>

namespace tunvaro {

// One buffer as it reached the output.
struct OutputBuffer {
    // 0 for the file opened, 1 for the first file it went on to, and so on.
    int stream = 0;
    // The moves within the stream (flushes) that came before it: a buffer
    // made ready before a move is never played.
    int moves = 0;
    // Running time of the buffer's first sample, in nanoseconds: the time
    // line of the whole pipeline, which goes on across a gapless switch.
    qint64 startNs = 0;
    qint64 frames = 0;
    int rate = 0;
    int channels = 0;
    // Frames at the head and at the tail of the buffer, and the longest run
    // anywhere in it, whose every sample is quieter than SilenceLevel.
    qint64 silentHead = 0;
    qint64 silentTail = 0;
    qint64 longestSilent = 0;
    // The sum of the squares of all its samples, full scale being 1: the
    // sound's power, for its RMS level over any run of buffers.
    double sumOfSquares = 0.0;

    // Where the buffer's last sample ends, by its frame count and rate.
    qint64 endNs() const { return rate > 0 ? startNs + frames * 1'000'000'000 / rate : startNs; }
};

// What the output received, buffer by buffer, for tests and measurements:
// PlaybackPipeline::recordOutputTo puts a silent sink that plays at the speed
// of real sound in place of the sound output of every pipeline opened
// afterwards, and it appends here from the streaming thread.
class OutputRecorder {
public:
    // A sample this far below full scale counts as silence.
    static constexpr double SilenceLevel = 1.0 / 1000;

    void append(const OutputBuffer &buffer)
    {
        const std::lock_guard lock(m_mutex);
        m_buffers.push_back(buffer);
    }
    std::vector<OutputBuffer> buffers() const
    {
        const std::lock_guard lock(m_mutex);
        return m_buffers;
    }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_buffers.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<OutputBuffer> m_buffers;
};

} // namespace tunvaro
