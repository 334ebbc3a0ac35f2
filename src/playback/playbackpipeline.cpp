#include "playback/playbackpipeline.h"

#include "playback/enginestartup.h"
#include "playback/outputmonitor.h"
#include "playback/outputrecorder.h"
#include "playback/pipelineelements.h"
#include "playback/recordingsink.h"

#include <QFile>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
// How much decoded sound waits for the output; the end of the file is
// settled (about-to-finish) about this long before it is heard.
constexpr std::chrono::milliseconds DecodedAhead { 500 };
// How often an open that waits for its source looks whether it was
// cancelled: the longest a cancel waits to be noticed.
constexpr std::chrono::milliseconds CancelCheck { 10 };

GstClockTime nanoseconds(std::chrono::milliseconds ms)
{
    return static_cast<GstClockTime>(ms.count()) * GST_MSECOND;
}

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
    chain->takenUri = chain->offered;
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

} // namespace

GstElement *PlaybackPipeline::makeAudioSink()
{
    // Found when the engine started, which every open waits for, or by a
    // later look.
    GstElement *output = nullptr;
    QByteArray factory;
    std::shared_ptr<OutputRecorder> recorder = outputRecorderInUse();
    if ((output = makeChosenOutput())) {
        // The output chosen in the menu; should it fail, the file fails as
        // with any other sink the engine did not find itself.
    } else if (recorder) {
        output = makeRecordingSink(std::move(recorder));
    } else {
        factory = outputFactory();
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
    m_elements->chain.playing = uriText;
    // Without rgvolume the files play as they are.
    m_elements->loudness.setOn(m_evenLoudness);
    if (GstElement *filter = m_elements->loudness.makeFilter())
        g_object_set(m_playbin, "audio-filter", filter, nullptr);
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
    m_parkedAt = -1;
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
    m_level = qBound(0, level, 1000);
    g_object_set(m_volume, "volume", m_level / 1000.0, nullptr);
}

void PlaybackPipeline::moveToOutput()
{
    if (!m_playbin)
        return;
    readBus();
    const Mode was = m_mode;
    const bool ended = m_ended;
    const qint64 at = positionMs();
    // playbin takes another sink only while it is not running, and opens
    // its uri again: that of the file that plays, never one taken to go on
    // to and not yet heard. An offer already taken is withdrawn, so the file
    // ends as usual and the next one follows by a close and open; one not
    // yet taken stands again once the file is back where it was.
    bool taken = false;
    QByteArray playing;
    QByteArray offered;
    {
        Chain &chain = m_elements->chain;
        const std::lock_guard lock(chain.mutex);
        taken = chain.taken;
        playing = chain.playing;
        offered = chain.offered;
        chain.offered.clear();
        chain.taken = false;
        chain.decided = false;
    }
    gst_element_set_state(m_playbin, GST_STATE_READY);
    gst_element_get_state(m_playbin, nullptr, nullptr, nanoseconds(SeekTimeout));
    // No streaming thread runs now: nothing else sets the uri.
    if (taken)
        g_object_set(m_playbin, "uri", playing.constData(), nullptr);
    {
        Chain &chain = m_elements->chain;
        const std::lock_guard lock(chain.mutex);
        chain.decided = false;
    }
    if (GstElement *sink = makeAudioSink()) {
        g_object_set(m_playbin, "audio-sink", sink, nullptr);
        if (m_volume)
            gst_object_unref(m_volume);
        m_volume = m_elements->volume = gst_bin_get_by_name(GST_BIN(sink), VolumeName);
        setVolume(m_level);
    }
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    gst_element_get_state(m_playbin, nullptr, nullptr, nanoseconds(SeekTimeout));
    discardPending(m_bus);
    if (ended) {
        // Held at its end, as before: the next play starts from the beginning.
        m_ended = true;
        m_mode = Mode::Stopped;
        return;
    }
    seekTo(at);
    if (!offered.isEmpty()) {
        // An offer not yet taken stands again, unless the end was settled
        // meanwhile (then the file ends as usual).
        Chain &chain = m_elements->chain;
        const std::lock_guard lock(chain.mutex);
        if (!chain.decided && !chain.taken)
            chain.offered = offered;
    }
    if (was == Mode::Playing)
        gst_element_set_state(m_playbin, GST_STATE_PLAYING);
    m_mode = was;
}

void PlaybackPipeline::setEvenLoudness(bool on)
{
    m_evenLoudness = on;
    if (m_elements)
        m_elements->loudness.setOn(on);
}

void PlaybackPipeline::play()
{
    readBus();
    // A parked pipeline stands where its song was left, not at the start.
    if (m_ended || m_parkedAt > 0)
        seekTo(0);
    m_parkedAt = -1;
    gst_element_set_state(m_playbin, GST_STATE_PLAYING);
    m_mode = Mode::Playing;
}

void PlaybackPipeline::playFrom(qint64 ms)
{
    readBus();
    const qint64 length = lengthMs();
    const qint64 target = length > 0 ? qMin(ms, length) : ms;
    if (m_ended || m_parkedAt != target)
        seekTo(target);
    m_parkedAt = -1;
    gst_element_set_state(m_playbin, GST_STATE_PLAYING);
    m_mode = Mode::Playing;
}

void PlaybackPipeline::parkAt(qint64 ms)
{
    readBus();
    seekTo(ms);
    m_parkedAt = ms;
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
