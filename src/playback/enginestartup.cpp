#include "playback/enginestartup.h"

#include "playback/helperprocess.h"
#include "playback/outputmonitor.h"
#include "playback/playbackpipeline.h"

#include <QDir>
#include <QTemporaryFile>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tunvaro {

namespace {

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

// GStreamer ranks libav's mp3 decoder first, and loading it brings the whole
// of libav with its codecs' and filters' own libraries, some 30 MB that stay
// in the process for good. mpg123 decodes mp3 just as well for a fraction of
// that, so it is put first; libav then loads only for a file that needs it
// (wma, and the AAC or ALAC of an M4A). Left as it is when mpg123 was ranked out (GST_PLUGIN_FEATURE_RANK).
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

} // namespace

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
    engineStartedForOutputs();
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

} // namespace tunvaro
