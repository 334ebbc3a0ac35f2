#include "playback/playbackpipeline.h"

#include <QFile>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tunvaro {

namespace {

// playbin's "flags" (their enum is not in the public headers): sound only.
// playbin's soft-volume flag is left off: in GStreamer 1.22 the volume
// element playsink makes for it is never freed, one per file opened; the
// audio sink brings a volume element of its own instead (makeAudioSink).
constexpr guint PlayFlagAudio = 1u << 1;
constexpr const char *VolumeName = "tunvaro-volume";

// A move within a local file settles in a few milliseconds; this only bounds
// a stream that stalls.
constexpr std::chrono::milliseconds SeekTimeout { 5000 };

GstClockTime nanoseconds(std::chrono::milliseconds ms)
{
    return static_cast<GstClockTime>(ms.count()) * GST_MSECOND;
}

bool isWanted(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_ASYNC_DONE: return true;
    case GST_MESSAGE_ELEMENT: return gst_is_missing_plugin_message(message);
    default: return false;
    }
}

// Keeps on the bus only what the device reads; everything else (tags, state
// changes, stream status) is dropped as it is posted, so an unattended file
// leaves at most a handful of messages behind. A dropped message is ours to
// release: each one holds a reference to the element that posted it.
GstBusSyncReply keepWanted(GstBus *, GstMessage *message, gpointer)
{
    if (isWanted(message))
        return GST_BUS_PASS;
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void discardPending(GstBus *bus)
{
    while (GstMessage *message = gst_bus_pop(bus))
        gst_message_unref(message);
}

enum class Output { Unknown, Device, Silent };

// The sound libraries that autoaudiosink tries in turn print their own
// complaints on standard error when they find no device (ALSA, OpenAL); the
// one-time probe runs with standard error closed so that a machine without
// sound gets our single warning line instead.
template <typename F> void withStandardErrorSilenced(F run)
{
    std::fflush(stderr);
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool redirected = saved >= 0 && null >= 0 && ::dup2(null, STDERR_FILENO) >= 0;
    run();
    std::fflush(stderr);
    if (redirected)
        ::dup2(saved, STDERR_FILENO);
    if (null >= 0)
        ::close(null);
    if (saved >= 0)
        ::close(saved);
}

// autoaudiosink picks the desktop's sound output; when it finds none it
// falls back to a fakesink of its own. Probing costs tens of milliseconds
// on a machine without sound, so it is done once per process.
Output probeOutput()
{
    GstElement *sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (!sink)
        return Output::Silent;
    gst_object_ref_sink(sink);
    bool ready = false;
    withStandardErrorSilenced(
        [&] { ready = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE; });
    bool device = false;
    if (ready) {
        GstIterator *children = gst_bin_iterate_elements(GST_BIN(sink));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
            GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
            const char *name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
            if (name && std::strcmp(name, "fakesink") != 0)
                device = true;
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(children);
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return device ? Output::Device : Output::Silent;
}

} // namespace

bool PlaybackPipeline::startEngine()
{
    static bool started = false;
    if (started)
        return true;
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        g_clear_error(&error);
        return false;
    }
    gst_pb_utils_init();
    started = true;
    return true;
}

bool PlaybackPipeline::engineStarted()
{
    return gst_is_initialized();
}

GstElement *PlaybackPipeline::makeAudioSink()
{
    // Found on the first open and kept for the process; the device runs on
    // one thread.
    static Output found = Output::Unknown;
    if (found == Output::Unknown) {
        found = probeOutput();
        if (found == Output::Silent)
            std::fputs("tunvaro: warning: no sound output could be opened; playing in silence\n", stderr);
    }
    GstElement *output = nullptr;
    if (found == Output::Device) {
        output = gst_element_factory_make("autoaudiosink", nullptr);
    } else if ((output = gst_element_factory_make("fakesink", nullptr))) {
        // At the speed of real sound, so that positions and the end of the
        // file come when they would with a sound card.
        g_object_set(output, "sync", TRUE, nullptr);
    }
    GstElement *volume = gst_element_factory_make("volume", VolumeName);
    if (!output || !volume) {
        if (output)
            gst_object_unref(gst_object_ref_sink(output));
        if (volume)
            gst_object_unref(gst_object_ref_sink(volume));
        return nullptr;
    }
    GstElement *bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), volume, output, nullptr);
    gst_element_link(volume, output);
    GstPad *target = gst_element_get_static_pad(volume, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    return bin;
}

PlaybackPipeline::PlaybackPipeline(const QString &soundfont)
    : m_soundfont(soundfont)
{
}

PlaybackPipeline::~PlaybackPipeline()
{
    if (m_playbin)
        gst_element_set_state(m_playbin, GST_STATE_NULL);
    if (m_bus) {
        gst_bus_set_sync_handler(m_bus, nullptr, nullptr, nullptr);
        gst_object_unref(m_bus);
    }
    if (m_volume)
        gst_object_unref(m_volume);
    if (m_playbin)
        gst_object_unref(m_playbin);
}

void PlaybackPipeline::onElementSetup(GstElement *, GstElement *element, void *self)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fluiddec") != 0)
        return;
    auto *pipeline = static_cast<PlaybackPipeline *>(self);
    if (pipeline->m_soundfont.isEmpty())
        pipeline->m_midiWithoutSoundfont = true;
    else
        g_object_set(element, "soundfont", QFile::encodeName(pipeline->m_soundfont).constData(), nullptr);
}

PlaybackPipeline::Failure PlaybackPipeline::open(const QUrl &uri, std::chrono::milliseconds timeout)
{
    m_playbin = gst_element_factory_make("playbin", nullptr);
    GstElement *sink = makeAudioSink();
    if (!m_playbin || !sink) {
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        return { MciError::SoundSystemUnavailable, QString() };
    }
    gst_object_ref_sink(m_playbin);
    const QByteArray uriText = uri.toEncoded();
    g_object_set(m_playbin, "uri", uriText.constData(), "flags", PlayFlagAudio, "audio-sink", sink, nullptr);
    m_volume = gst_bin_get_by_name(GST_BIN(sink), VolumeName);
    g_signal_connect_data(m_playbin, "element-setup",
        reinterpret_cast<GCallback>(&PlaybackPipeline::onElementSetup), this, nullptr, GConnectFlags(0));
    m_bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(m_bus, keepWanted, nullptr, nullptr);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const GstStateChangeReturn change = gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    // A refused state change has already posted its reason; only a preroll
    // under way is worth waiting for.
    const bool refused = change == GST_STATE_CHANGE_FAILURE;
    bool prerolled = change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL;
    while (!prerolled) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        GstMessage *message = nullptr;
        if (refused)
            message = gst_bus_pop(m_bus);
        else if (left.count() > 0)
            message = gst_bus_timed_pop(m_bus, nanoseconds(left));
        if (!message)
            return { refused ? MciError::DeviceFailure : MciError::OpenTimedOut, QString() };
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_ERROR) {
            const Failure failure = failureOf(message);
            gst_message_unref(message);
            return failure;
        }
        if (type == GST_MESSAGE_ELEMENT)
            noteMissingPlugin(message);
        else if (type == GST_MESSAGE_ASYNC_DONE && !refused)
            prerolled = true;
        gst_message_unref(message);
    }
    if (m_midiWithoutSoundfont)
        return { MciError::NoSoundfont, QString() };
    m_mode = Mode::Stopped;
    return {};
}

void PlaybackPipeline::noteMissingPlugin(GstMessage *message)
{
    gchar *description = gst_missing_plugin_message_get_description(message);
    if (!description)
        return;
    if (!m_missingDecoder.isEmpty())
        m_missingDecoder += QStringLiteral(", ");
    m_missingDecoder += QString::fromUtf8(description);
    g_free(description);
}

PlaybackPipeline::Failure PlaybackPipeline::failureOf(GstMessage *message) const
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    Failure failure { MciError::DeviceFailure, error ? QString::fromUtf8(error->message) : QString() };
    if (!m_missingDecoder.isEmpty() || g_error_matches(error, GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN)
        || g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND)) {
        failure = { MciError::NoDecoder, m_missingDecoder };
    } else if (g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND)) {
        failure = { MciError::FileNotFound, QString() };
    } else if (g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ)
        || g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ)
        || g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED)) {
        failure = { MciError::FileNotReadable, QString() };
    } else if (error && error->domain == GST_STREAM_ERROR) {
        failure = { MciError::NotDecodable, QString() };
    }
    g_clear_error(&error);
    g_free(debug);
    return failure;
}

void PlaybackPipeline::readBus()
{
    while (GstMessage *message = gst_bus_pop(m_bus)) {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        gst_message_unref(message);
        if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR)
            continue;
        // The end of the file, or an error that ends playing: hold still, and
        // let the next play start again from the beginning.
        gst_element_set_state(m_playbin, GST_STATE_PAUSED);
        m_mode = Mode::Stopped;
        m_ended = true;
    }
}

void PlaybackPipeline::seekTo(qint64 ms)
{
    // Paused first, so that no end of file from before the move can be
    // posted after it; what is on the bus then belongs to the old position.
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    gst_element_get_state(m_playbin, nullptr, nullptr, nanoseconds(SeekTimeout));
    gst_element_seek_simple(m_playbin, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        static_cast<gint64>(ms) * GST_MSECOND);
    gst_element_get_state(m_playbin, nullptr, nullptr, nanoseconds(SeekTimeout));
    discardPending(m_bus);
    m_ended = false;
}

void PlaybackPipeline::setVolume(int level)
{
    // Straight on our own element: playbin's volume may act on the sound
    // server's stream volume as well, which would apply the level twice.
    g_object_set(m_volume, "volume", qBound(0, level, 1000) / 1000.0, nullptr);
}

void PlaybackPipeline::play()
{
    readBus();
    if (m_ended)
        seekTo(0);
    gst_element_set_state(m_playbin, GST_STATE_PLAYING);
    m_mode = Mode::Playing;
}

void PlaybackPipeline::playFrom(qint64 ms)
{
    readBus();
    const qint64 length = lengthMs();
    seekTo(length > 0 ? qMin(ms, length) : ms);
    gst_element_set_state(m_playbin, GST_STATE_PLAYING);
    m_mode = Mode::Playing;
}

void PlaybackPipeline::pause()
{
    readBus();
    if (m_mode != Mode::Playing)
        return;
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    m_mode = Mode::Paused;
}

void PlaybackPipeline::resume()
{
    readBus();
    if (m_mode != Mode::Paused)
        return;
    gst_element_set_state(m_playbin, GST_STATE_PLAYING);
    m_mode = Mode::Playing;
}

void PlaybackPipeline::stop()
{
    readBus();
    if (m_mode != Mode::Stopped)
        gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    m_mode = Mode::Stopped;
}

PlaybackPipeline::Mode PlaybackPipeline::mode()
{
    readBus();
    return m_mode;
}

qint64 PlaybackPipeline::lengthMs()
{
    gint64 duration = -1;
    if (gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &duration) && duration >= 0)
        m_length = duration / GST_MSECOND;
    return qMax<qint64>(m_length, 0);
}

qint64 PlaybackPipeline::positionMs()
{
    readBus();
    if (m_ended)
        return lengthMs();
    gint64 position = -1;
    if (gst_element_query_position(m_playbin, GST_FORMAT_TIME, &position) && position >= 0)
        return position / GST_MSECOND;
    return 0;
}

} // namespace tunvaro
