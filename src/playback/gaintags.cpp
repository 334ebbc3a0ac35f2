#include "playback/gaintags.h"

#include <algorithm>

namespace tunvaro {

namespace {

constexpr QByteArrayView R128TrackGainKey = "R128_TRACK_GAIN";
// Q7.8: a signed 16-bit number of 1/256 dB.
constexpr int Q78Min = -32768;
constexpr int Q78Max = 32767;
// R128 gains lead to -23 LUFS, ReplayGain's to -18 LUFS.
constexpr double R128ToReplayGainDb = 5.0;
// rgvolume refuses a gain at or beyond this, either way.
constexpr double GainBound = 60.0;

} // namespace

std::optional<double> trackGainOfR128Comment(QByteArrayView comment)
{
    const qsizetype equals = comment.indexOf('=');
    if (equals < 0 || comment.first(equals).compare(R128TrackGainKey, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArrayView value = comment.sliced(equals + 1);
    const bool negative = value.startsWith('-');
    if (negative || value.startsWith('+'))
        value = value.sliced(1);
    if (value.isEmpty())
        return std::nullopt;
    int magnitude = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Past every value in range, and far from overflowing.
        if (magnitude > -Q78Min)
            return std::nullopt;
    }
    const int q78 = negative ? -magnitude : magnitude;
    if (q78 < Q78Min || q78 > Q78Max)
        return std::nullopt;
    return q78 / 256.0 + R128ToReplayGainDb;
}

AppliedGain appliedGainOf(const TrackGainTags &tags, bool on)
{
    if (!on || !tags.gain)
        return {};
    const double gain = *tags.gain + (ReferenceLevel - tags.reference.value_or(ReferenceLevel));
    if (!(gain > -GainBound && gain < GainBound))
        return {};
    const double peak = tags.peak.value_or(1.0);
    return { gain, peak > 0.0 ? std::min(peak, 1.0) : 1.0 };
}

} // namespace tunvaro
