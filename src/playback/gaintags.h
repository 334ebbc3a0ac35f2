#pragma once

#include <QByteArrayView>

#include <optional>

// The gains a file's tags ask for, as Even Loudness applies them; no
// GStreamer here (evenloudness.h hands them to rgvolume).
namespace tunvaro {

// The track gain, in dB towards ReplayGain's reference loudness (-18 LUFS),
// of a Vorbis comment in the form Opus files keep it: "R128_TRACK_GAIN=n",
// the key in any letter case, n a whole number from -32768 to 32767 with an
// optional sign and nothing around it, a Q7.8 gain in dB towards -23 LUFS.
// So n / 256 + 5 dB: "R128_TRACK_GAIN=-3840" is -10 dB, "=0" is +5 dB.
// nullopt for any other comment (R128_ALBUM_GAIN included) and for a value
// out of range or not a plain number.
std::optional<double> trackGainOfR128Comment(QByteArrayView comment);

// What one file's tags told of its track, each when told.
struct TrackGainTags {
    std::optional<double> gain; // dB
    std::optional<double> peak; // of full scale
    std::optional<double> reference; // dB SPL that the gain leads to
};

// What rgvolume is given for a track: the gain towards its own reference of
// 89 dB and the peak that keeps a raised gain from clipping.
struct AppliedGain {
    double gain = 0.0;
    double peak = 1.0;
    friend bool operator==(const AppliedGain &, const AppliedGain &) = default;
};

// ReferenceLevel is rgvolume's. A gain told for another reference is moved
// onto it; a gain that is then not strictly between -60 and 60 dB is no gain
// (rgvolume's own bounds), as is one while Even Loudness is off. A peak not
// above 0 is no peak (1), one above 1 counts as 1. With no gain the peak is
// 1 too: nothing is raised.
inline constexpr double ReferenceLevel = 89.0;
AppliedGain appliedGainOf(const TrackGainTags &tags, bool on);

} // namespace tunvaro
