#pragma once

#include "core/mcidevice.h"
#include "playback/gaintags.h"
#include "playback/padstream.h"

#include <QByteArray>

#include <atomic>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstEvent GstEvent;

// Even Loudness on one pipeline (a part of PlaybackPipeline, not for any
// other file): the audio filter that plays a file at the track gain its tags
// give, and what the device's thread and the streaming thread share of it.
namespace tunvaro {

// The filter is rgvolume ! rglimiter between two converters (rglimiter takes
// float samples only). rgvolume is given the gains by us alone, right before
// the sound they apply to, as one tag list of track gain, peak and reference
// level (appliedGainOf): the file's while on, none (0 dB) while off and for
// a file that told none. The gain tags themselves, album gains among them,
// are taken out of the stream: rgvolume keeps the gains it was last told, so
// it would go on with one file's gains into the next (going on without a
// gap), and it forgets them at the end of a file (a play from the start after
// the end). R128_TRACK_GAIN (Opus), which GStreamer does not read, counts as
// the track gain; REPLAYGAIN_TRACK_GAIN wins when a file has both.
//
// rglimiter works only while the gain applied is above 0 dB: it bends every
// sample beyond half the full scale, so left on it would change a file played
// at its own level or below.
//
// A span with a gain of its own (a cue sheet's track) plays at that gain in
// place of the file's track gain. The filter is where the join to the next
// span of the file is settled (Chain::decodedPast): the sound decoded before
// the join keeps the gains before it, to the sample (the buffer that holds
// the join is cut in two there), and the new span's gains apply from it.
class EvenLoudness {
public:
    explicit EvenLoudness(Chain &chain)
        : m_chain(chain)
    {
    }
    EvenLoudness(const EvenLoudness &) = delete;
    EvenLoudness &operator=(const EvenLoudness &) = delete;

    // The filter for playbin's audio-filter, floating; null when GStreamer
    // lacks rgvolume or rglimiter (gst-plugins-good's replaygain plugin):
    // files then play as they are, with one warning on standard error in the
    // whole run. At most once per object.
    GstElement *makeFilter();

    // From any thread; on at first. Takes effect before the next sound that
    // reaches the filter, in the file playing too: playsink puts the filter
    // before the queue of decoded sound, so it is heard up to half a second
    // later.
    void setOn(bool on);

private:
    // What rgvolume's sink pad sees, on the streaming thread.
    struct Probe;
    // Keeps the gains a tag event tells; the event without the gain tags,
    // or null when it holds none.
    GstEvent *takeGains(GstEvent *event);
    void giveGains(GstPad *pad);
    // The span's gain, from the sound it decodes next.
    void followSpan(const PlaySpan &span);
    // Passes on the part of buffer before a join it holds (at the gains
    // before it) and gives the rest, or buffer itself; null when all of it
    // came before the join and was passed on (buffer is then still the
    // caller's to drop).
    GstBuffer *passJoin(GstPad *pad, GstBuffer *buffer);

    Chain &m_chain;

    std::atomic<bool> m_on { true };
    // Set by setOn: the gains are given again before the next sound.
    std::atomic<bool> m_switched { true };
    // The rest belongs to the streaming thread (under the stream lock of
    // rgvolume's sink pad) once makeFilter has returned.
    GstElement *m_rgvolume = nullptr; // held by the filter, which playbin holds
    GstElement *m_limiter = nullptr;
    TrackGainTags m_tags; // the file's
    bool m_tagsFromReplayGain = false; // the gain is REPLAYGAIN_TRACK_GAIN's
    bool m_due = false; // rgvolume holds other gains than it should
    bool m_giving = false;
    bool m_splitting = false; // passing on the part before a join
    std::optional<double> m_spanGain; // the gain of the span decoded, if it has one
    PadStream m_stream;
    bool m_started = false;
    QByteArray m_streamId;
};

} // namespace tunvaro
