#include "playback/padstream.h"

#include "playback/chain.h"

#include <algorithm>

namespace tunvaro {

namespace {

constexpr qint64 NsPerSecond = 1'000'000'000;

// ns * rate / 1 s, rounded to the nearest, and rounded up; exact for every
// time and rate GStreamer gives.
qint64 framesAtRounded(qint64 ns, int rate)
{
    const __int128 scaled = static_cast<__int128>(ns) * rate;
    const __int128 half = scaled >= 0 ? NsPerSecond / 2 : -NsPerSecond / 2;
    return static_cast<qint64>((scaled + half) / NsPerSecond);
}

qint64 framesAtUp(qint64 ns, int rate)
{
    const __int128 scaled = static_cast<__int128>(ns) * rate;
    __int128 frames = scaled / NsPerSecond;
    if (scaled > 0 && scaled % NsPerSecond != 0)
        ++frames;
    return static_cast<qint64>(frames);
}

} // namespace

qint64 framesBefore(qint64 startNs, qint64 frames, int rate, qint64 atNs)
{
    if (rate <= 0 || frames <= 0)
        return 0;
    // Frame k starts before atNs when k < atNs * rate, so the frames before
    // it are those below that, rounded up.
    return std::clamp<qint64>(framesAtUp(atNs, rate) - framesAtRounded(startNs, rate), 0, frames);
}

PadStream::PadStream()
{
    gst_segment_init(&m_segment, GST_FORMAT_TIME);
    gst_audio_info_init(&m_info);
}

void PadStream::note(GstEvent *event)
{
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT: gst_event_copy_segment(event, &m_segment); break;
    case GST_EVENT_CAPS: {
        GstCaps *caps = nullptr;
        gst_event_parse_caps(event, &caps);
        m_known = caps && gst_audio_info_from_caps(&m_info, caps) && GST_AUDIO_INFO_BPF(&m_info) > 0
            && GST_AUDIO_INFO_RATE(&m_info) > 0;
        break;
    }
    default: break;
    }
}

std::optional<PadStream::Times> PadStream::timesOf(GstBuffer *buffer) const
{
    if (!m_known || m_segment.format != GST_FORMAT_TIME || !buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return std::nullopt;
    const guint64 stream = gst_segment_to_stream_time(&m_segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (!GST_CLOCK_TIME_IS_VALID(stream))
        return std::nullopt;
    const int rate = GST_AUDIO_INFO_RATE(&m_info);
    Times times;
    times.startNs = static_cast<qint64>(stream);
    times.frames = static_cast<qint64>(gst_buffer_get_size(buffer) / guint(GST_AUDIO_INFO_BPF(&m_info)));
    times.endNs = times.startNs
        + static_cast<qint64>(
            gst_util_uint64_scale_int_ceil(static_cast<guint64>(times.frames), GST_SECOND, rate));
    return times;
}

qint64 PadStream::framesBefore(const Times &times, qint64 atNs) const
{
    return tunvaro::framesBefore(times.startNs, times.frames, GST_AUDIO_INFO_RATE(&m_info), atNs);
}

GstBuffer *PadStream::cut(GstBuffer *buffer, qint64 from, qint64 count) const
{
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const int rate = GST_AUDIO_INFO_RATE(&m_info);
    const auto ns = [rate](qint64 frames) {
        return gst_util_uint64_scale_int(static_cast<guint64>(frames), GST_SECOND, rate);
    };
    GstBuffer *part = gst_audio_buffer_truncate(
        buffer, GST_AUDIO_INFO_BPF(&m_info), static_cast<gsize>(from), static_cast<gsize>(count));
    // The cut knows no rate: the times are ours to set.
    part = gst_buffer_make_writable(part);
    if (GST_CLOCK_TIME_IS_VALID(pts))
        GST_BUFFER_PTS(part) = pts + ns(from);
    const qint64 frames = static_cast<qint64>(gst_buffer_get_size(part) / guint(GST_AUDIO_INFO_BPF(&m_info)));
    GST_BUFFER_DURATION(part) = ns(from + frames) - ns(from);
    return part;
}

GstBuffer *PadStream::head(GstBuffer *buffer, qint64 count) const
{
    return cut(buffer, 0, count);
}

GstBuffer *PadStream::tail(GstBuffer *buffer, qint64 count) const
{
    return cut(buffer, count, -1);
}

namespace {

// The output's view of its stream, owned by its pad probe.
struct OutputSide {
    Chain *chain = nullptr;
    PadStream stream;
    enum class End {
        No, // the span goes on
        AfterThis, // its end was in the last buffer passed
        Sent, // the end of the stream was sent: the sink refuses what follows
    };
    End end = End::No;
};

GstPadProbeReturn endHere(GstPad *pad, OutputSide &side)
{
    // Serialised, on the streaming thread that holds the pad's stream lock:
    // the sink takes it after what it was given, as it takes a file's end.
    // It passes this probe too, before the end counts as sent.
    gst_pad_send_event(pad, gst_event_new_eos());
    side.end = OutputSide::End::Sent;
    return GST_PAD_PROBE_DROP;
}

GstPadProbeReturn onOutputEvent(GstPadProbeInfo *info, OutputSide &side)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    side.stream.note(event);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_STREAM_START: side.chain->onStreamStart(); break;
    case GST_EVENT_FLUSH_STOP:
        side.end = OutputSide::End::No;
        side.chain->onOutputFlushed();
        break;
    case GST_EVENT_EOS:
        // The sink has its end already; the file's own, behind it, would be
        // a second one.
        if (side.end == OutputSide::End::Sent)
            return GST_PAD_PROBE_DROP;
        side.chain->onStreamData();
        break;
    default: break;
    }
    return GST_PAD_PROBE_OK;
}

// Where the span heard ends within buffer, in frames from its start (0:
// before it); nullopt when it goes on past it, or the buffer's times are
// not known.
std::optional<qint64> endWithin(OutputSide &side, GstBuffer *buffer, qint64 *frames)
{
    const auto times = side.stream.timesOf(buffer);
    if (!times)
        return std::nullopt;
    *frames = times->frames;
    const std::optional<qint64> end = side.chain->heardEndsWithin(times->endNs);
    if (!end)
        return std::nullopt;
    return side.stream.framesBefore(*times, *end);
}

GstPadProbeReturn watchOutputPad(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto &side = *static_cast<OutputSide *>(data);
    if (info->type & (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH))
        return onOutputEvent(info, side);
    switch (side.end) {
    case OutputSide::End::Sent: return GST_PAD_PROBE_OK;
    case OutputSide::End::AfterThis: return endHere(pad, side);
    case OutputSide::End::No: break;
    }
    side.chain->onStreamData();
    qint64 frames = 0;
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const std::optional<qint64> end = endWithin(side, buffer, &frames);
        if (!end)
            return GST_PAD_PROBE_OK;
        if (*end == 0)
            return endHere(pad, side);
        if (*end < frames)
            GST_PAD_PROBE_INFO_DATA(info) = side.stream.head(buffer, *end);
        side.end = OutputSide::End::AfterThis;
        return GST_PAD_PROBE_OK;
    }
    // A list: cut where the span ends, and drop what follows in it.
    GstBufferList *list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
    GST_PAD_PROBE_INFO_DATA(info) = list;
    for (guint i = 0; i < gst_buffer_list_length(list); ++i) {
        GstBuffer *buffer = gst_buffer_list_get(list, i);
        const std::optional<qint64> end = endWithin(side, buffer, &frames);
        if (!end)
            continue;
        gst_buffer_list_remove(list, i + 1, gst_buffer_list_length(list) - i - 1);
        if (*end < frames) {
            GstBuffer *kept = *end > 0 ? side.stream.head(gst_buffer_ref(buffer), *end) : nullptr;
            gst_buffer_list_remove(list, i, 1);
            if (kept)
                gst_buffer_list_insert(list, gint(i), kept);
        }
        if (gst_buffer_list_length(list) == 0)
            return endHere(pad, side);
        side.end = OutputSide::End::AfterThis;
        break;
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

void watchOutput(GstPad *pad, Chain &chain)
{
    auto *side = new OutputSide;
    side->chain = &chain;
    gst_pad_add_probe(pad,
        GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH
            | GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        watchOutputPad, side, [](gpointer data) { delete static_cast<OutputSide *>(data); });
}

} // namespace tunvaro
