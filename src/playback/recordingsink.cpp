/*
 * Makes a silent sink that measures each buffer of sound reaching it and reports it to an
 * OutputRecorder. A pad probe on the sink follows the stream's events (stream starts, flushes,
 * segment, caps) in a Recording of its own. For each buffer it notes the running time and frame
 * count, measures silence and power, and appends the result to the recorder. The recorder for
 * later sinks lives in one file-wide pointer, set by recordOutputTo and read by
 * outputRecorderInUse under one mutex.
 */
#include "playback/recordingsink.h"

#include "playback/outputrecorder.h"
#include "playback/playbackpipeline.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tunvaro {

namespace {

// The recording sink's view of its stream, owned by its pad probe.
struct Recording {
    // Shared, so the recorder outlives the test that set it for as long as a sink records into it.
    std::shared_ptr<OutputRecorder> recorder;
    GstSegment segment;
    GstAudioInfo info;
    bool known = false;
    // -1 until the first stream-start, so the first stream counts as 0.
    int stream = -1;
    // Flush-stops seen: one per flushing seek, which lets the recorder tell moves within the file
    // apart.
    int moves = 0;
};

// Frames quieter than the silence level at the head, at the tail and in the
// longest run of n frames of `channels` samples each, and their power.
template <typename Sample>
void measureSound(const Sample *samples, qint64 frames, int channels, double fullScale, OutputBuffer &buffer)
{
    // Silent frames in a row so far. Example: silent, silent, loud, silent gives head 2, tail 1,
    // longest 2.
    qint64 run = 0;
    bool head = true;
    for (qint64 frame = 0; frame < frames; ++frame) {
        bool silent = true;
        for (int c = 0; c < channels; ++c) {
            const double sample = static_cast<double>(samples[frame * channels + c]) / fullScale;
            buffer.sumOfSquares += sample * sample;
            silent = silent && std::abs(sample) < OutputRecorder::SilenceLevel;
        }
        if (silent) {
            ++run;
        } else {
            if (head)
                buffer.silentHead = run;
            head = false;
            run = 0;
        }
        buffer.longestSilent = std::max(buffer.longestSilent, run);
    }
    // No loud frame at all: the whole buffer is its silent head.
    if (head)
        buffer.silentHead = run;
    buffer.silentTail = run;
}

GstPadProbeReturn recordBuffer(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *recording = static_cast<Recording *>(data);
    if (GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        event && (info->type & GST_PAD_PROBE_TYPE_EVENT_BOTH)) {
        switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_STREAM_START: ++recording->stream; break;
        case GST_EVENT_FLUSH_STOP: ++recording->moves; break;
        case GST_EVENT_SEGMENT: gst_event_copy_segment(event, &recording->segment); break;
        case GST_EVENT_CAPS: {
            GstCaps *caps = nullptr;
            gst_event_parse_caps(event, &caps);
            // Caps that cannot be parsed leave known false, and buffers are skipped until usable
            // caps come.
            recording->known = gst_audio_info_from_caps(&recording->info, caps);
            break;
        }
        default: break;
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer *incoming = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!incoming || !recording->known || GST_AUDIO_INFO_BPF(&recording->info) <= 0)
        return GST_PAD_PROBE_OK;
    OutputBuffer buffer;
    // Buffers before any stream-start are counted in stream 0.
    buffer.stream = qMax(recording->stream, 0);
    buffer.moves = recording->moves;
    const guint64 running
        = gst_segment_to_running_time(&recording->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(incoming));
    buffer.startNs = GST_CLOCK_TIME_IS_VALID(running) ? static_cast<qint64>(running) : -1;
    buffer.rate = GST_AUDIO_INFO_RATE(&recording->info);
    const int channels = GST_AUDIO_INFO_CHANNELS(&recording->info);
    buffer.channels = channels;
    // Bytes per frame covers all channels: S16 stereo is 4, so 4096 bytes make 1024 frames.
    buffer.frames
        = static_cast<qint64>(gst_buffer_get_size(incoming) / guint(GST_AUDIO_INFO_BPF(&recording->info)));
    GstMapInfo map;
    // When mapping fails, the buffer is still appended with its time and size but no sound
    // figures.
    if (channels > 0 && gst_buffer_map(incoming, &map, GST_MAP_READ)) {
        switch (GST_AUDIO_INFO_FORMAT(&recording->info)) {
        case GST_AUDIO_FORMAT_S16:
            measureSound(
                reinterpret_cast<const gint16 *>(map.data), buffer.frames, channels, 32768.0, buffer);
            break;
        case GST_AUDIO_FORMAT_S32:
            measureSound(
                reinterpret_cast<const gint32 *>(map.data), buffer.frames, channels, 2147483648.0, buffer);
            break;
        case GST_AUDIO_FORMAT_F32:
            measureSound(reinterpret_cast<const gfloat *>(map.data), buffer.frames, channels, 1.0, buffer);
            break;
        case GST_AUDIO_FORMAT_F64:
            measureSound(reinterpret_cast<const gdouble *>(map.data), buffer.frames, channels, 1.0, buffer);
            break;
        default: break; // other formats: no silence or power figures
        }
        gst_buffer_unmap(incoming, &map);
    }
    recording->recorder->append(buffer);
    return GST_PAD_PROBE_OK;
}

std::mutex recorderMutex;
std::shared_ptr<OutputRecorder> outputRecorder;

} // namespace

GstElement *makeRecordingSink(std::shared_ptr<OutputRecorder> recorder)
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return nullptr;
    // Sync makes the sink take buffers at the clock's pace, so sound passes at real speed rather
    // than as fast as it decodes.
    g_object_set(sink, "sync", TRUE, nullptr);
    auto *recording = new Recording;
    recording->recorder = std::move(recorder);
    gst_segment_init(&recording->segment, GST_FORMAT_TIME);
    gst_audio_info_init(&recording->info);
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad,
        GstPadProbeType(
            GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        recordBuffer, recording, [](gpointer data) { delete static_cast<Recording *>(data); });
    gst_object_unref(pad);
    return sink;
}

std::shared_ptr<OutputRecorder> outputRecorderInUse()
{
    // Returns a copy taken under the lock, so a change made meanwhile by recordOutputTo never
    // tears it.
    const std::lock_guard lock(recorderMutex);
    return outputRecorder;
}

void PlaybackPipeline::recordOutputTo(std::shared_ptr<OutputRecorder> recorder)
{
    const std::lock_guard lock(recorderMutex);
    outputRecorder = std::move(recorder);
}

} // namespace tunvaro
