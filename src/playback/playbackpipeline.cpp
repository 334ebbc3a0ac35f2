#include "playback/playbackpipeline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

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
// How long letting go of a pipeline may hold the caller; a close is done in
// a few milliseconds unless the streaming thread is stuck.
constexpr std::chrono::milliseconds TeardownWait { 2000 };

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

// GStreamer's start, shared by the warm-up thread and the first open. The
// first to come does the work under the lock; an open that comes while the
// warm-up runs waits until its silence has played (warming), since loading
// the same plugins twice side by side would only slow both down. The
// warm-up's last step, loading the plugins of the other types, holds no one.
struct Engine {
    std::mutex mutex;
    std::condition_variable warmedUp;
    bool tried = false;
    bool started = false;
    Output output = Output::Unknown;
    bool warming = false;
    std::thread warmUp;
    std::thread::id warmUpId;

    // A player closed while the warm-up still runs waits for it rather than
    // ending the process under GStreamer's feet.
    ~Engine()
    {
        if (warmUp.joinable())
            warmUp.join();
    }
};

Engine &engine()
{
    static Engine e;
    return e;
}

// A quarter of a second of silence as MPEG-1 layer III: 44.1 kHz mono
// frames at 32 kbit/s, 104 bytes each (no padding), whose side information
// is all zeros (no sound data). Enough consecutive frames for the type
// finder and the parser.
QByteArray silentMp3()
{
    constexpr int Frames = 10;
    constexpr int FrameBytes = 104;
    QByteArray data(Frames * FrameBytes, '\0');
    for (int i = 0; i < Frames; ++i) {
        char *frame = data.data() + i * FrameBytes;
        frame[0] = '\xFF';
        frame[1] = '\xFB'; // MPEG-1, layer III, no checksum
        frame[2] = '\x10'; // 32 kbit/s, 44.1 kHz, no padding
        frame[3] = '\xC0'; // mono
    }
    return data;
}

// The plugins of the other types the player opens and of the tags an mp3
// may carry, loaded without making any element: a first wav, wma or mid
// then costs about what a later one does.
void loadPlugins()
{
    for (const char *name :
        { "id3demux", "apedemux", "wavparse", "asfdemux", "avdec_wmav2", "midiparse", "fluiddec" }) {
        if (GstPluginFeature *feature
            = gst_registry_find_feature(gst_registry_get(), name, GST_TYPE_ELEMENT_FACTORY)) {
            if (GstPluginFeature *loaded = gst_plugin_feature_load(feature))
                gst_object_unref(loaded);
            gst_object_unref(feature);
        }
    }
}

std::atomic<int> pendingTeardownCount { 0 };

} // namespace

// The playbin and what the device keeps of it. Its last holder sets it to
// NULL and releases it: the pipeline object, or, for a pipeline given up
// during open, the thread that changed its state or a helper thread.
struct PlaybackPipeline::Elements {
    GstElement *playbin = nullptr;
    GstElement *volume = nullptr;
    GstBus *bus = nullptr;
    QString soundfont;
    std::atomic<bool> midiWithoutSoundfont { false };
    // Counted among the pending teardowns until released.
    std::atomic<bool> counted { false };

    Elements() = default;
    Elements(const Elements &) = delete;
    Elements &operator=(const Elements &) = delete;
    ~Elements()
    {
        if (playbin)
            gst_element_set_state(playbin, GST_STATE_NULL);
        if (bus) {
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
        if (volume)
            gst_object_unref(volume);
        if (playbin)
            gst_object_unref(playbin);
        if (counted)
            --pendingTeardownCount;
    }
};

bool PlaybackPipeline::startEngine()
{
    Engine &e = engine();
    std::unique_lock lock(e.mutex);
    e.warmedUp.wait(lock, [&e] { return !e.warming || std::this_thread::get_id() == e.warmUpId; });
    if (e.tried)
        return e.started;
    e.tried = true;
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        g_clear_error(&error);
        return false;
    }
    gst_pb_utils_init();
    e.output = probeOutput();
    if (e.output == Output::Silent)
        std::fputs("tunvaro: warning: no sound output could be opened; playing in silence\n", stderr);
    e.started = true;
    return true;
}

void PlaybackPipeline::warmUp()
{
    Engine &e = engine();
    const std::lock_guard lock(e.mutex);
    if (e.tried || e.warming)
        return;
    e.warming = true;
    // The thread waits for the lock, so it sees its own id set.
    e.warmUp = std::thread([] {
        Engine &e = engine();
        if (startEngine()) {
            // A short silence opened and played to its end, then torn down:
            // the plugins of the most common type, the first pipeline's
            // threads and clock and the sound output are then ready for the
            // user's first file.
            QTemporaryFile silence(QDir::tempPath() + QStringLiteral("/tunvaro-warm-up-XXXXXX.mp3"));
            if (silence.open() && silence.write(silentMp3()) > 0 && silence.flush()) {
                PlaybackPipeline pipeline { QString() };
                if (pipeline.open(QUrl::fromLocalFile(silence.fileName()), std::chrono::seconds(2)).error
                    == MciError::None) {
                    pipeline.play();
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                    while (pipeline.mode() == Mode::Playing && std::chrono::steady_clock::now() < end)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        }
        {
            const std::lock_guard done(e.mutex);
            e.warming = false;
        }
        e.warmedUp.notify_all();
        // The plugins of the other types come last, while opens go ahead.
        if (e.started)
            loadPlugins();
    });
    e.warmUpId = e.warmUp.get_id();
}

int PlaybackPipeline::pendingTeardowns()
{
    return pendingTeardownCount;
}

bool PlaybackPipeline::engineStarted()
{
    return gst_is_initialized();
}

GstElement *PlaybackPipeline::makeAudioSink()
{
    // Found when the engine started, which every open waits for.
    GstElement *output = nullptr;
    if (engine().output == Output::Device) {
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
    if (!m_elements)
        return;
    // Setting a pipeline to NULL waits for its streaming thread, and one
    // stuck on its source (a share that stopped answering, a demuxer that
    // lost its error) may wait for ever: a helper thread lets go of it, and
    // the caller waits for that only up to TeardownWait, not at all for a
    // pipeline already given up. A normal close is done well within it, its
    // threads and descriptors gone when this returns.
    m_elements->counted = true;
    ++pendingTeardownCount;
    std::promise<void> released;
    std::future<void> done = released.get_future();
    std::thread helper([elements = std::move(m_elements), released = std::move(released)]() mutable {
        elements.reset();
        released.set_value();
    });
    if (!m_stalled && done.wait_for(TeardownWait) == std::future_status::ready)
        helper.join();
    else
        helper.detach();
}

void PlaybackPipeline::onElementSetup(GstElement *, GstElement *element, void *data)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fluiddec") != 0)
        return;
    auto *elements = static_cast<Elements *>(data);
    if (elements->soundfont.isEmpty())
        elements->midiWithoutSoundfont = true;
    else
        g_object_set(element, "soundfont", QFile::encodeName(elements->soundfont).constData(), nullptr);
}

PlaybackPipeline::Failure PlaybackPipeline::open(const QUrl &uri, std::chrono::milliseconds timeout)
{
    // The engine's start (or the wait for its warm-up) is not the file's time.
    if (!startEngine())
        return { MciError::SoundSystemUnavailable, QString() };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    m_elements = std::make_shared<Elements>();
    m_elements->soundfont = m_soundfont;
    m_playbin = m_elements->playbin = gst_element_factory_make("playbin", nullptr);
    GstElement *sink = makeAudioSink();
    if (!m_playbin || !sink) {
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        return { MciError::SoundSystemUnavailable, QString() };
    }
    gst_object_ref_sink(m_playbin);
    const QByteArray uriText = uri.toEncoded();
    g_object_set(m_playbin, "uri", uriText.constData(), "flags", PlayFlagAudio, "audio-sink", sink, nullptr);
    m_volume = m_elements->volume = gst_bin_get_by_name(GST_BIN(sink), VolumeName);
    // The elements outlive the signal: they release the playbin only after
    // setting it to NULL, when no element is made any more.
    g_signal_connect_data(m_playbin, "element-setup",
        reinterpret_cast<GCallback>(&PlaybackPipeline::onElementSetup), m_elements.get(), nullptr,
        GConnectFlags(0));
    m_bus = m_elements->bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(m_bus, keepWanted, nullptr, nullptr);

    // Opening the source happens inside this state change, and opening a
    // named pipe with no writer or a file on a hung share blocks there; the
    // change runs on a thread of its own so that only that thread waits.
    std::promise<GstStateChangeReturn> changed;
    std::future<GstStateChangeReturn> changeDone = changed.get_future();
    std::thread changer([elements = m_elements, changed = std::move(changed)]() mutable {
        changed.set_value(gst_element_set_state(elements->playbin, GST_STATE_PAUSED));
    });
    if (changeDone.wait_until(deadline) != std::future_status::ready) {
        changer.detach();
        m_stalled = true;
        return { MciError::OpenTimedOut, QString() };
    }
    changer.join();
    const GstStateChangeReturn change = changeDone.get();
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
        if (!message) {
            // Neither prerolled nor failed: the streaming thread may be stuck
            // for good (a demuxer that loses its error, a source that hangs).
            m_stalled = !refused;
            return { refused ? MciError::DeviceFailure : MciError::OpenTimedOut, QString() };
        }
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
    if (m_elements->midiWithoutSoundfont)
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
