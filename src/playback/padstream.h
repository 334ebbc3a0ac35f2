#pragma once

#include <QtGlobal>

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <optional>

// What a pad probe keeps of the raw sound that passes its pad, to tell
// where each buffer lies in the file and to cut it at a point of the file;
// a part of PlaybackPipeline (the output's probe, and Even Loudness's
// filter), not for any other file.
namespace tunvaro {

struct Chain;

// How many of frames frames at rate, the first starting at startNs, start
// before atNs: 0 when the first does not, all of them when the last does.
// The first frame is the one startNs falls nearest to (a timestamp is
// rounded to the nanosecond), so frame k of a stream counts as starting at
// k / rate seconds exactly.
qint64 framesBefore(qint64 startNs, qint64 frames, int rate, qint64 atNs);

class PadStream {
public:
    PadStream();

    // Keeps what a SEGMENT or CAPS event tells; other events change
    // nothing.
    void note(GstEvent *event);

    struct Times {
        qint64 startNs = 0; // in the file's own time
        qint64 endNs = 0; // where its last sample ends
        qint64 frames = 0;
    };
    // nullopt while the format or the segment is not known, or for a buffer
    // with no timestamp.
    std::optional<Times> timesOf(GstBuffer *buffer) const;
    qint64 framesBefore(const Times &times, qint64 atNs) const;
    // Takes buffer, gives its first count frames, or from frame count on.
    GstBuffer *head(GstBuffer *buffer, qint64 count) const;
    GstBuffer *tail(GstBuffer *buffer, qint64 count) const;

private:
    // count frames of buffer from frame from (-1: all the rest), with their
    // times.
    GstBuffer *cut(GstBuffer *buffer, qint64 from, qint64 count) const;

    GstSegment m_segment;
    GstAudioInfo m_info;
    bool m_known = false;
};

// Watches the sound that enters the output, on its sink pad: the switch to
// an offered file and the join to the next span of the same one, and the
// end of the span heard. The buffer that holds the span's end is cut there,
// and the end of the stream follows it at once, so the sink ends as at the
// end of a file; what comes later, up to a move, is left for the sink to
// refuse, which stops the sound upstream. Lives as long as the pad.
void watchOutput(GstPad *pad, Chain &chain);

} // namespace tunvaro
