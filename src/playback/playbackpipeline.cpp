#include "playback/playbackpipeline.h"

#include "playback/helperprocess.h"
#include "playback/outputrecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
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
// How much decoded sound waits for the output; the end of the file is
// settled (about-to-finish) about this long before it is heard.
constexpr std::chrono::milliseconds DecodedAhead { 500 };
// How long letting go of a pipeline may hold the caller; a close is done in
// a few milliseconds unless the streaming thread is stuck.
constexpr std::chrono::milliseconds TeardownWait { 2000 };
// How often an open that waits for its source looks whether it was
// cancelled: the longest a cancel waits to be noticed.
constexpr std::chrono::milliseconds CancelCheck { 10 };

GstClockTime nanoseconds(std::chrono::milliseconds ms)
{
    return static_cast<GstClockTime>(ms.count()) * GST_MSECOND;
}

// What the pipeline and playbin's streaming threads share about going on to
// an offered file. The offer is taken at about-to-finish, on a streaming
// thread, and the switch is noted when the new file's stream starts at the
// sink: only then do length and position belong to the new file.
struct Chain {
    std::mutex mutex;
    QByteArray offered; // encoded uri; empty when none
    bool taken = false; // handed to playbin, its stream not started yet
    bool decided = false; // about-to-finish came: the end is settled
    std::atomic<int> switches { 0 };

    void onStreamStart()
    {
        const std::lock_guard lock(mutex);
        if (!taken)
            return; // the opened file's own start
        taken = false;
        decided = false;
        ++switches;
    }
};

// Whether the local file uri names can be read from its start: a regular,
// readable file that is not empty. Looked at from its status alone, so a
// named pipe put in its place is never opened.
bool isPlayableFile(const QByteArray &uri)
{
    const QUrl url = QUrl::fromEncoded(uri);
    if (!url.isLocalFile())
        return false;
    struct stat status { };
    const QByteArray name = QFile::encodeName(url.toLocalFile());
    return ::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0
        && ::access(name.constData(), R_OK) == 0;
}

void onAboutToFinish(GstElement *playbin, gpointer data)
{
    auto *chain = static_cast<Chain *>(data);
    const std::lock_guard lock(chain->mutex);
    chain->decided = true;
    // The offered file is looked at here, on the streaming thread, never on
    // the caller's: one that is gone or unreadable by now is not gone on to,
    // and the open file ends as usual.
    if (chain->offered.isEmpty() || !isPlayableFile(chain->offered)) {
        chain->offered.clear();
        return;
    }
    g_object_set(playbin, "uri", chain->offered.constData(), nullptr);
    chain->offered.clear();
    chain->taken = true;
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
// release: each one holds a reference to the element that posted it. The
// start of a stream is noted here, on the thread that posts it, so that no
// later flush of the bus can lose a switch to an offered file.
GstBusSyncReply keepWanted(GstBus *, GstMessage *message, gpointer chain)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_START)
        static_cast<Chain *>(chain)->onStreamStart();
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

// The sound libraries that autoaudiosink tries in turn print their own
// complaints on standard error when they find no device (ALSA, OpenAL); the
// in-process probe runs with standard error closed so that a machine without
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

// autoaudiosink picks the desktop's sound output by trying every audio sink
// in turn, and falls back to a fakesink of its own when none opens. Returns
// the factory of the sink it picked ("pulsesink"); empty for none.
QByteArray probeOutput()
{
    GstElement *sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (!sink)
        return {};
    gst_object_ref_sink(sink);
    bool ready = false;
    withStandardErrorSilenced(
        [&] { ready = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE; });
    QByteArray found;
    if (ready) {
        GstIterator *children = gst_bin_iterate_elements(GST_BIN(sink));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
            GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
            const char *name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
            if (name && std::strcmp(name, "fakesink") != 0)
                found = name;
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(children);
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return found;
}

// Trying the sinks loads each one's plugin and sound library (PulseAudio,
// ALSA, JACK, OpenAL, ..., 10 MB on a machine without sound), and a loaded
// plugin stays for good. So the probe runs in a short-lived copy of the
// program, which answers "sink:<factory>" and goes away with what it loaded;
// this process then loads the one sink it plays to. When the copy cannot run
// the probe is done here, as a last resort. The copy knows itself by a
// marker made for it alone (helperprocess.h): a value of the variable that
// the user set or inherited starts the player as usual.
constexpr const char *ProbeVariable = "TUNVARO_PROBE_SOUND_OUTPUT";
constexpr std::chrono::milliseconds ProbeTimeout { 10000 };
constexpr QByteArrayView ProbeAnswer = "sink:";

QByteArray findOutput()
{
    const std::optional<QByteArray> answer = outputOfHelperCopy(ProbeVariable, ProbeTimeout);
    if (!answer || !answer->startsWith(ProbeAnswer))
        return probeOutput();
    const QByteArray factory = answer->mid(ProbeAnswer.size()).trimmed();
    if (factory.isEmpty())
        return {};
    // The same registry, unless a plugin came or went in between.
    GstElementFactory *known = gst_element_factory_find(factory.constData());
    if (!known)
        return probeOutput();
    gst_object_unref(known);
    return factory;
}

// The copy's whole life, before its main: probe, answer, exit.
struct ProbeCopy {
    ProbeCopy()
    {
        if (!isHelperCopy(ProbeVariable))
            return;
        int status = 1;
        if (gst_init_check(nullptr, nullptr, nullptr)
            && writeHelperAnswer(ProbeVariable, ProbeAnswer.toByteArray() + probeOutput() + '\n'))
            status = 0;
        ::_exit(status);
    }
} const probeCopy;

// The recording sink's view of its stream, owned by its pad probe.
struct Recording {
    std::shared_ptr<OutputRecorder> recorder;
    GstSegment segment;
    GstAudioInfo info;
    bool known = false;
    int stream = -1;
};

// Frames quieter than the silence level at the head, at the tail and in the
// longest run of n frames of `channels` samples each.
template <typename Sample>
void measureSilence(
    const Sample *samples, qint64 frames, int channels, double fullScale, OutputBuffer &buffer)
{
    const double level = OutputRecorder::SilenceLevel * fullScale;
    qint64 run = 0;
    bool head = true;
    for (qint64 frame = 0; frame < frames; ++frame) {
        bool silent = true;
        for (int c = 0; c < channels && silent; ++c)
            silent = std::abs(static_cast<double>(samples[frame * channels + c])) < level;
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
        case GST_EVENT_SEGMENT: gst_event_copy_segment(event, &recording->segment); break;
        case GST_EVENT_CAPS: {
            GstCaps *caps = nullptr;
            gst_event_parse_caps(event, &caps);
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
    buffer.stream = qMax(recording->stream, 0);
    const guint64 running
        = gst_segment_to_running_time(&recording->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(incoming));
    buffer.startNs = GST_CLOCK_TIME_IS_VALID(running) ? static_cast<qint64>(running) : -1;
    buffer.rate = GST_AUDIO_INFO_RATE(&recording->info);
    const int channels = GST_AUDIO_INFO_CHANNELS(&recording->info);
    buffer.frames
        = static_cast<qint64>(gst_buffer_get_size(incoming) / guint(GST_AUDIO_INFO_BPF(&recording->info)));
    GstMapInfo map;
    if (channels > 0 && gst_buffer_map(incoming, &map, GST_MAP_READ)) {
        switch (GST_AUDIO_INFO_FORMAT(&recording->info)) {
        case GST_AUDIO_FORMAT_S16:
            measureSilence(
                reinterpret_cast<const gint16 *>(map.data), buffer.frames, channels, 32768.0, buffer);
            break;
        case GST_AUDIO_FORMAT_S32:
            measureSilence(
                reinterpret_cast<const gint32 *>(map.data), buffer.frames, channels, 2147483648.0, buffer);
            break;
        case GST_AUDIO_FORMAT_F32:
            measureSilence(reinterpret_cast<const gfloat *>(map.data), buffer.frames, channels, 1.0, buffer);
            break;
        case GST_AUDIO_FORMAT_F64:
            measureSilence(reinterpret_cast<const gdouble *>(map.data), buffer.frames, channels, 1.0, buffer);
            break;
        default: break; // other formats: no silence figures
        }
        gst_buffer_unmap(incoming, &map);
    }
    recording->recorder->append(buffer);
    return GST_PAD_PROBE_OK;
}

// A fakesink that plays at the speed of real sound, every buffer and every
// stream start recorded on the way in.
GstElement *makeRecordingSink(std::shared_ptr<OutputRecorder> recorder)
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return nullptr;
    g_object_set(sink, "sync", TRUE, nullptr);
    auto *recording = new Recording;
    recording->recorder = std::move(recorder);
    gst_segment_init(&recording->segment, GST_FORMAT_TIME);
    gst_audio_info_init(&recording->info);
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        recordBuffer, recording, [](gpointer data) { delete static_cast<Recording *>(data); });
    gst_object_unref(pad);
    return sink;
}

std::mutex recorderMutex;
std::shared_ptr<OutputRecorder> outputRecorder;

// GStreamer ranks libav's mp3 decoder first, and loading it brings the whole
// of libav with its codecs' and filters' own libraries, some 30 MB that stay
// in the process for good. mpg123 decodes mp3 just as well for a fraction of
// that, so it is put first; libav then loads only for a file that needs it
// (wma). Left as it is when mpg123 was ranked out (GST_PLUGIN_FEATURE_RANK).
void preferLeanMp3Decoder()
{
    GstPluginFeature *mpg123
        = gst_registry_find_feature(gst_registry_get(), "mpg123audiodec", GST_TYPE_ELEMENT_FACTORY);
    if (!mpg123)
        return;
    guint rank = gst_plugin_feature_get_rank(mpg123);
    if (rank >= GST_RANK_MARGINAL) {
        GstCaps *mp3
            = gst_caps_from_string("audio/mpeg, mpegversion=(int)1, layer=(int)3, parsed=(boolean)true");
        GList *decoders = gst_element_factory_list_get_elements(
            GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
        GList *mp3Decoders = gst_element_factory_list_filter(decoders, mp3, GST_PAD_SINK, FALSE);
        for (GList *item = mp3Decoders; item; item = item->next) {
            auto *other = GST_PLUGIN_FEATURE(item->data);
            if (std::strcmp(gst_plugin_feature_get_name(other), "mpg123audiodec") != 0)
                rank = std::max(rank, gst_plugin_feature_get_rank(other) + 1);
        }
        gst_plugin_feature_set_rank(mpg123, rank);
        gst_plugin_feature_list_free(mp3Decoders);
        gst_plugin_feature_list_free(decoders);
        gst_caps_unref(mp3);
    }
    gst_object_unref(mpg123);
}

// Every element GStreamer has is in its registry from the start, and
// playbin's first autoplugging reads the pads of each one that might decode
// the stream: some 2 MB and 20 ms for the video and image elements alone
// (libav brings hundreds). A player of sound never shows a picture, so those
// are forgotten before the first pipeline; a stream of pictures in a file is
// then left undecoded beside its sound. Demuxers stay: they hold the sound
// too. A plugin loaded later for what it does decode brings its own back.
void forgetPictureElements()
{
    GstRegistry *registry = gst_registry_get();
    GList *features = gst_registry_get_feature_list(registry, GST_TYPE_ELEMENT_FACTORY);
    for (GList *item = features; item; item = item->next) {
        auto *factory = GST_ELEMENT_FACTORY(item->data);
        const QByteArray klass = gst_element_factory_get_klass(factory);
        if ((klass.contains("Video") || klass.contains("Image")) && !klass.contains("Audio")
            && !klass.contains("Demuxer"))
            gst_registry_remove_feature(registry, GST_PLUGIN_FEATURE(factory));
    }
    gst_plugin_feature_list_free(features);
}

// GStreamer's start, shared by the warm-up thread and the first open. The
// first to come does the work under the lock; an open that comes while the
// warm-up runs waits until its silence has played (warming), since loading
// the same plugins twice side by side would only slow both down.
struct Engine {
    std::mutex mutex;
    std::condition_variable warmedUp;
    bool tried = false;
    bool started = false;
    // The sink factory that opened the sound output; empty: play in silence
    // (none was found, or the one found refused an open since).
    QByteArray output;
    // Looking for the output again: when the last look ended, whether one is
    // under way (opens meanwhile play into silence), and, for tests, how a
    // look is made and how often.
    std::chrono::steady_clock::time_point lastLook;
    bool looking = false;
    std::function<QByteArray()> lookup;
    std::chrono::milliseconds lookInterval = PlaybackPipeline::OutputLookInterval;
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

// The output made from factory refused an open: later opens play into
// silence until refreshOutput finds an output again.
void forgetOutput(const QByteArray &factory)
{
    Engine &e = engine();
    const std::lock_guard lock(e.mutex);
    if (factory.isEmpty() || e.output != factory)
        return;
    e.output.clear();
    std::fputs("tunvaro: warning: the sound output stopped working; playing in silence until one is found\n",
        stderr);
}

// A quarter of a second of silence as MPEG-1 layer III: 44.1 kHz mono
// frames at 32 kbit/s, 104 bytes each (no padding), whose side information
// is all zeros (no sound data). Enough consecutive frames for the type
// finder and the parser. An empty ID3v2.3 tag (ten bytes of padding) comes
// first, as on most mp3 files, so that the tag reader is ready as well.
QByteArray silentMp3()
{
    constexpr int Frames = 10;
    constexpr int FrameBytes = 104;
    const QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x0A", 10);
    QByteArray data = tag + QByteArray(10 + Frames * FrameBytes, '\0');
    for (int i = 0; i < Frames; ++i) {
        char *frame = data.data() + 2 * tag.size() + i * FrameBytes;
        frame[0] = '\xFF';
        frame[1] = '\xFB'; // MPEG-1, layer III, no checksum
        frame[2] = '\x10'; // 32 kbit/s, 44.1 kHz, no padding
        frame[3] = '\xC0'; // mono
    }
    return data;
}

std::atomic<int> pendingTeardownCount { 0 };

} // namespace

// The playbin and what the device keeps of it. Its last holder sets it to
// NULL and releases it: the pipeline object, or, for a pipeline given up
// during open, the thread that changed its state or a helper thread.
struct PlaybackPipeline::Elements {
    GstElement *playbin = nullptr;
    GstElement *volume = nullptr;
    // The sink that plays (held by playbin) and the engine's output factory
    // it was made from; empty for the silence and the recorder.
    GstElement *output = nullptr;
    QByteArray outputFactory;
    GstBus *bus = nullptr;
    QString soundfont;
    std::atomic<bool> midiWithoutSoundfont { false };
    Chain chain;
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
    preferLeanMp3Decoder();
    forgetPictureElements();
    e.output = e.lookup ? e.lookup() : findOutput();
    e.lastLook = std::chrono::steady_clock::now();
    if (e.output.isEmpty())
        std::fputs("tunvaro: warning: no sound output could be opened; playing in silence\n", stderr);
    e.started = true;
    return true;
}

void PlaybackPipeline::refreshOutput()
{
    Engine &e = engine();
    std::function<QByteArray()> lookup;
    {
        const std::lock_guard lock(e.mutex);
        if (!e.started || !e.output.isEmpty() || e.looking
            || std::chrono::steady_clock::now() - e.lastLook < e.lookInterval)
            return;
        e.looking = true;
        lookup = e.lookup;
    }
    // Outside the lock: opens meanwhile go on into silence.
    const QByteArray found = lookup ? lookup() : findOutput();
    const std::lock_guard lock(e.mutex);
    e.looking = false;
    e.lastLook = std::chrono::steady_clock::now();
    if (e.output.isEmpty())
        e.output = found;
}

void PlaybackPipeline::setOutputLookup(std::function<QByteArray()> lookup)
{
    Engine &e = engine();
    const std::lock_guard lock(e.mutex);
    e.lookup = std::move(lookup);
}

void PlaybackPipeline::setOutputLookInterval(std::chrono::milliseconds interval)
{
    Engine &e = engine();
    const std::lock_guard lock(e.mutex);
    e.lookInterval = interval;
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
        // The plugins of other types are loaded by the first file that
        // needs them, inside its open (on the thread that opens the source).
        {
            const std::lock_guard done(e.mutex);
            e.warming = false;
        }
        e.warmedUp.notify_all();
    });
    e.warmUpId = e.warmUp.get_id();
}

void PlaybackPipeline::recordOutputTo(std::shared_ptr<OutputRecorder> recorder)
{
    const std::lock_guard lock(recorderMutex);
    outputRecorder = std::move(recorder);
}

int PlaybackPipeline::pendingTeardowns()
{
    return pendingTeardownCount;
}

bool PlaybackPipeline::engineStarted()
{
    return gst_is_initialized();
}

QByteArray PlaybackPipeline::outputFactory()
{
    Engine &e = engine();
    const std::lock_guard lock(e.mutex);
    return e.output;
}

GstElement *PlaybackPipeline::makeAudioSink()
{
    // Found when the engine started, which every open waits for, or by a
    // later look.
    GstElement *output = nullptr;
    QByteArray factory;
    std::shared_ptr<OutputRecorder> recorder;
    {
        const std::lock_guard lock(recorderMutex);
        recorder = outputRecorder;
    }
    if (recorder) {
        output = makeRecordingSink(std::move(recorder));
    } else {
        {
            Engine &e = engine();
            const std::lock_guard lock(e.mutex);
            factory = e.output;
        }
        if (!factory.isEmpty()) {
            output = gst_element_factory_make(factory.constData(), nullptr);
        } else if ((output = gst_element_factory_make("fakesink", nullptr))) {
            // At the speed of real sound, so that positions and the end of
            // the file come when they would with a sound card.
            g_object_set(output, "sync", TRUE, nullptr);
        }
    }
    GstElement *volume = gst_element_factory_make("volume", VolumeName);
    if (!output || !volume) {
        if (output)
            gst_object_unref(gst_object_ref_sink(output));
        if (volume)
            gst_object_unref(gst_object_ref_sink(volume));
        return nullptr;
    }
    m_elements->output = output;
    m_elements->outputFactory = factory;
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
    if (m_waitOnRelease && done.wait_for(TeardownWait) == std::future_status::ready)
        helper.join();
    else
        helper.detach();
}

void PlaybackPipeline::onElementSetup(GstElement *, GstElement *element, void *data)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory && std::strcmp(GST_OBJECT_NAME(element), "aqueue") == 0) {
        // playbin tells of the coming end (about-to-finish) once the rest of
        // the file is decoded into playsink's queue, which holds a second of
        // sound by default: a file of a second or so would be decided during
        // its open, before the next one could be offered.
        g_object_set(element, "max-size-time", nanoseconds(DecodedAhead), nullptr);
        return;
    }
    if (!factory || std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fluiddec") != 0)
        return;
    auto *elements = static_cast<Elements *>(data);
    if (elements->soundfont.isEmpty())
        elements->midiWithoutSoundfont = true;
    else
        g_object_set(element, "soundfont", QFile::encodeName(elements->soundfont).constData(), nullptr);
}

bool PlaybackPipeline::isFromOutput(GstMessage *message) const
{
    GstObject *output = GST_OBJECT_CAST(m_elements->output);
    if (m_elements->outputFactory.isEmpty() || !output)
        return false;
    GstObject *source = GST_MESSAGE_SRC(message);
    return source && (source == output || gst_object_has_as_ancestor(source, output));
}

PlaybackPipeline::Failure PlaybackPipeline::open(
    const QUrl &uri, std::chrono::milliseconds timeout, const CancelToken &cancel)
{
    // The engine's start (or the wait for its warm-up) is not the file's time.
    if (!startEngine())
        return { MciError::SoundSystemUnavailable, QString() };
    if (cancel.cancelled())
        return { MciError::OpenCancelled, QString() };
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
    gst_bus_set_sync_handler(m_bus, keepWanted, &m_elements->chain, nullptr);
    // Like element-setup, emitted only while the elements are held.
    g_signal_connect_data(m_playbin, "about-to-finish", reinterpret_cast<GCallback>(&onAboutToFinish),
        &m_elements->chain, nullptr, GConnectFlags(0));

    // Opening the source happens inside this state change, and opening a
    // named pipe with no writer or a file on a hung share blocks there; the
    // change runs on a thread of its own so that only that thread waits.
    std::promise<GstStateChangeReturn> changed;
    std::future<GstStateChangeReturn> changeDone = changed.get_future();
    std::thread changer([elements = m_elements, changed = std::move(changed)]() mutable {
        changed.set_value(gst_element_set_state(elements->playbin, GST_STATE_PAUSED));
    });
    // Every wait below lasts at most CancelCheck, so that a cancel from
    // another thread is noticed within one; none goes past the deadline.
    const auto slice = [deadline] {
        const auto left = deadline - std::chrono::steady_clock::now();
        return std::clamp<std::chrono::nanoseconds>(left, std::chrono::nanoseconds::zero(), CancelCheck);
    };
    const auto due = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
    while (changeDone.wait_for(slice()) != std::future_status::ready) {
        if (cancel.cancelled() || due()) {
            changer.detach();
            m_waitOnRelease = false;
            return { cancel.cancelled() ? MciError::OpenCancelled : MciError::OpenTimedOut, QString() };
        }
    }
    changer.join();
    const GstStateChangeReturn change = changeDone.get();
    // A refused state change has already posted its reason; only a preroll
    // under way is worth waiting for.
    const bool refused = change == GST_STATE_CHANGE_FAILURE;
    bool prerolled = change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL;
    while (!prerolled) {
        GstMessage *message = nullptr;
        if (refused) {
            message = gst_bus_pop(m_bus);
        } else {
            while (!message && !cancel.cancelled() && !due())
                message = gst_bus_timed_pop(m_bus, static_cast<GstClockTime>(slice().count()));
        }
        if (!message) {
            // Neither prerolled nor failed: the streaming thread may be stuck
            // for good (a demuxer that loses its error, a source that hangs).
            m_waitOnRelease = refused;
            if (!refused && cancel.cancelled())
                return { MciError::OpenCancelled, QString() };
            return { refused ? MciError::DeviceFailure : MciError::OpenTimedOut, QString() };
        }
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_ERROR) {
            Failure failure = failureOf(message);
            if (isFromOutput(message)) {
                failure.outputFailed = true;
                forgetOutput(m_elements->outputFactory);
            }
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
    if (const int switches = m_elements->chain.switches; switches != m_switchesSeen) {
        // Playing goes on in the offered file, whose length is not known yet.
        m_switchesSeen = switches;
        m_length = -1;
    }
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
    withdrawOffer(true);
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    gst_element_get_state(m_playbin, nullptr, nullptr, nanoseconds(SeekTimeout));
    gst_element_seek_simple(m_playbin, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        static_cast<gint64>(ms) * GST_MSECOND);
    gst_element_get_state(m_playbin, nullptr, nullptr, nanoseconds(SeekTimeout));
    discardPending(m_bus);
    m_ended = false;
}

void PlaybackPipeline::withdrawOffer(bool moving)
{
    Chain &chain = m_elements->chain;
    const std::lock_guard lock(chain.mutex);
    chain.offered.clear();
    // After a move playbin tells of the coming end again.
    if (moving && !chain.taken)
        chain.decided = false;
}

bool PlaybackPipeline::offerNext(const QUrl &uri)
{
    Chain &chain = m_elements->chain;
    const std::lock_guard lock(chain.mutex);
    if (chain.taken)
        return false;
    if (uri.isEmpty()) {
        chain.offered.clear();
        return true;
    }
    if (chain.decided)
        return false;
    chain.offered = uri.toEncoded();
    return true;
}

int PlaybackPipeline::chainedCount()
{
    return m_elements ? m_elements->chain.switches.load() : 0;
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
    withdrawOffer(false);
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
    withdrawOffer(false);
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
    readBus();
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
