#include "playback/evenloudness.h"

#include "playback/chain.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <cstdio>

namespace tunvaro {

namespace {

std::atomic<bool> missingWarned { false };

void release(GstElement *element)
{
    if (element)
        gst_object_unref(gst_object_ref_sink(element));
}

} // namespace

struct EvenLoudness::Probe {
    static GstPadProbeReturn onSinkPad(GstPad *pad, GstPadProbeInfo *info, gpointer data)
    {
        auto *self = static_cast<EvenLoudness *>(data);
        if (info->type & (GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST)) {
            // The part before a join, passed on by passJoin.
            if (self->m_splitting)
                return GST_PAD_PROBE_OK;
            if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
                GstBuffer *rest = self->passJoin(pad, GST_PAD_PROBE_INFO_BUFFER(info));
                if (!rest)
                    return GST_PAD_PROBE_DROP;
                GST_PAD_PROBE_INFO_DATA(info) = rest;
            }
            // Read first: a switch is used up even when the gains are due
            // anyway.
            const bool switched = self->m_switched.exchange(false);
            if (switched || self->m_due)
                self->giveGains(pad);
            return GST_PAD_PROBE_OK;
        }
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (!event || self->m_giving)
            return GST_PAD_PROBE_OK;
        self->m_stream.note(event);
        switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_FLUSH_STOP: self->followSpan(self->m_chain.onFilterFlushed()); break;
        case GST_EVENT_STREAM_START: {
            if (const std::optional<PlaySpan> span = self->m_chain.spanOfNewStream())
                self->followSpan(*span);
            // The first file starts with rgvolume as it was made: no gain.
            // Another stream follows a file without a gap, whose gains
            // rgvolume still holds; the same file again has the same gains.
            const gchar *id = nullptr;
            gst_event_parse_stream_start(event, &id);
            if (self->m_started && self->m_streamId != id) {
                self->m_tags = {};
                self->m_tagsFromReplayGain = false;
                self->m_due = true;
            }
            self->m_started = true;
            self->m_streamId = id;
            break;
        }
        case GST_EVENT_EOS:
            // rgvolume has forgotten the gains when the file is played again.
            self->m_due = true;
            break;
        case GST_EVENT_TAG:
            if (GstEvent *rest = self->takeGains(event)) {
                gst_event_unref(event);
                GST_PAD_PROBE_INFO_DATA(info) = rest;
            }
            break;
        default: break;
        }
        return GST_PAD_PROBE_OK;
    }
};

GstElement *EvenLoudness::makeFilter()
{
    GstElement *in = gst_element_factory_make("audioconvert", nullptr);
    GstElement *rgvolume = gst_element_factory_make("rgvolume", nullptr);
    GstElement *limiter = gst_element_factory_make("rglimiter", nullptr);
    GstElement *out = gst_element_factory_make("audioconvert", nullptr);
    if (!in || !rgvolume || !limiter || !out) {
        for (GstElement *element : { in, rgvolume, limiter, out })
            release(element);
        if (!missingWarned.exchange(true))
            std::fputs("tunvaro: warning: GStreamer's rgvolume or rglimiter is missing "
                       "(gstreamer1.0-plugins-good); Even Loudness does nothing\n",
                stderr);
        return nullptr;
    }
    // Our gains only, none that rgvolume would make up itself.
    g_object_set(
        rgvolume, "album-mode", FALSE, "pre-amp", 0.0, "fallback-gain", 0.0, "headroom", 0.0, nullptr);
    g_object_set(limiter, "enabled", FALSE, nullptr);
    // A file at its own level reaches an output of whole samples as it was
    // decoded, sample for sample, with no dither added.
    g_object_set(out, "dithering", GST_AUDIO_DITHER_NONE, nullptr);
    GstElement *filter = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(filter), in, rgvolume, limiter, out, nullptr);
    gst_element_link_many(in, rgvolume, limiter, out, nullptr);
    GstPad *sink = gst_element_get_static_pad(in, "sink");
    gst_element_add_pad(filter, gst_ghost_pad_new("sink", sink));
    gst_object_unref(sink);
    GstPad *source = gst_element_get_static_pad(out, "src");
    gst_element_add_pad(filter, gst_ghost_pad_new("src", source));
    gst_object_unref(source);
    // The probe lives as long as rgvolume; the pipeline is set to NULL,
    // with no streaming thread left, before this object goes.
    GstPad *gained = gst_element_get_static_pad(rgvolume, "sink");
    gst_pad_add_probe(gained,
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST
            | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        &Probe::onSinkPad, this, nullptr);
    gst_object_unref(gained);
    m_rgvolume = rgvolume;
    m_limiter = limiter;
    return filter;
}

void EvenLoudness::setOn(bool on)
{
    m_on = on;
    m_switched = true;
}

GstEvent *EvenLoudness::takeGains(GstEvent *event)
{
    GstTagList *tags = nullptr;
    gst_event_parse_tag(event, &tags);
    double value = 0.0;
    bool told = false;
    if (gst_tag_list_get_double(tags, GST_TAG_TRACK_GAIN, &value)) {
        m_tags.gain = value;
        m_tagsFromReplayGain = told = true;
    } else if (!m_tagsFromReplayGain) {
        const guint comments = gst_tag_list_get_tag_size(tags, GST_TAG_EXTENDED_COMMENT);
        for (guint i = 0; i < comments; ++i) {
            const gchar *comment = nullptr;
            if (!gst_tag_list_peek_string_index(tags, GST_TAG_EXTENDED_COMMENT, i, &comment) || !comment)
                continue;
            if (const std::optional<double> gain = trackGainOfR128Comment(comment)) {
                m_tags.gain = gain;
                told = true;
                break;
            }
        }
    }
    if (gst_tag_list_get_double(tags, GST_TAG_TRACK_PEAK, &value)) {
        m_tags.peak = value;
        told = true;
    }
    if (gst_tag_list_get_double(tags, GST_TAG_REFERENCE_LEVEL, &value)) {
        m_tags.reference = value;
        told = true;
    }
    m_due = m_due || told;
    bool gainTags = told;
    for (const char *album : { GST_TAG_ALBUM_GAIN, GST_TAG_ALBUM_PEAK })
        gainTags = gainTags || gst_tag_list_get_tag_size(tags, album) > 0;
    if (!gainTags)
        return nullptr;
    GstTagList *rest = gst_tag_list_copy(tags);
    for (const char *tag : { GST_TAG_TRACK_GAIN, GST_TAG_TRACK_PEAK, GST_TAG_REFERENCE_LEVEL,
             GST_TAG_ALBUM_GAIN, GST_TAG_ALBUM_PEAK })
        gst_tag_list_remove_tag(rest, tag);
    return gst_event_new_tag(rest);
}

void EvenLoudness::followSpan(const PlaySpan &span)
{
    if (span.gainDb == m_spanGain)
        return;
    m_spanGain = span.gainDb;
    m_due = true;
}

GstBuffer *EvenLoudness::passJoin(GstPad *pad, GstBuffer *buffer)
{
    const auto times = m_stream.timesOf(buffer);
    if (!times)
        return buffer;
    const std::optional<Chain::Join> join = m_chain.decodedPast(times->endNs);
    if (!join)
        return buffer;
    const qint64 before = m_stream.framesBefore(*times, join->atNs);
    if (before == 0) {
        followSpan(join->span);
        return buffer;
    }
    // The gains of the span before, for its last sound.
    if (m_switched.exchange(false) || m_due)
        giveGains(pad);
    GstBuffer *first
        = before < times->frames ? m_stream.head(gst_buffer_ref(buffer), before) : gst_buffer_ref(buffer);
    // Passed on from here, on the streaming thread that holds this pad's
    // stream lock; this probe lets it through untouched. Should it be
    // refused (a flush), so is the rest.
    m_splitting = true;
    gst_pad_chain(pad, first);
    m_splitting = false;
    followSpan(join->span);
    return before < times->frames ? m_stream.tail(buffer, before) : nullptr;
}

void EvenLoudness::giveGains(GstPad *pad)
{
    TrackGainTags told = m_tags;
    if (m_spanGain)
        told = { m_spanGain, std::nullopt, std::nullopt };
    const AppliedGain applied = appliedGainOf(told, m_on);
    GstTagList *gains = gst_tag_list_new(GST_TAG_TRACK_GAIN, applied.gain, GST_TAG_TRACK_PEAK, applied.peak,
        GST_TAG_REFERENCE_LEVEL, ReferenceLevel, nullptr);
    // Sent where the stream goes, so that it comes between the sound before
    // and after it; rgvolume takes every tag in it and lets none on.
    m_giving = true;
    // Refused only while the pad flushes, when the sound is refused too:
    // given again before the next sound.
    m_due = !gst_pad_send_event(pad, gst_event_new_tag(gains));
    m_giving = false;
    double result = 0.0;
    g_object_get(m_rgvolume, "result-gain", &result, nullptr);
    g_object_set(m_limiter, "enabled", result > 0.0 ? TRUE : FALSE, nullptr);
}

} // namespace tunvaro
