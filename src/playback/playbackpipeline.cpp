#include "playback/playbackpipeline.h"

#include "playback/enginestartup.h"
#include "playback/outputmonitor.h"
#include "playback/outputrecorder.h"
#include "playback/padstream.h"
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
#include <mutex>
#include <thread>

namespace tunvaro {

namespace {

// playbin's "flags" (their enum is not in the public headers): sound only.
// playbin's soft-volume flag is left off: in GStreamer 1.22 the volume
// element playsink makes for it is never freed, one per file opened; the
// audio sink brings a volume element of its own instead (makeAudioSink).
constexpr guint PlayFlagAudio = 1u << 1;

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
    // A join within the file is no business of the file's end.
    if (chain->offered.within)
        return;
    // The offered file is looked at here, on the streaming thread, never on
    // the caller's: one that is gone or unreadable by now is not gone on to,
    // and the open file ends as usual.
    if (chain->offered.uri.isEmpty() || !isPlayableFile(chain->offered.uri)) {
        chain->offered = {};
        return;
    }
    g_object_set(playbin, "uri", chain->offered.uri.constData(), nullptr);
    chain->takenUri = chain->offered.uri;
    chain->takenSpan = chain->offered.span;
    chain->offered = {};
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
// release: each one holds a reference to the element that posted it.
GstBusSyncReply keepWanted(GstBus *, GstMessage *message, gpointer)
{
    if (isWanted(message))
        return GST_BUS_PASS;
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// Whether what pad pushes reaches an element: each ghost pad it passes on
// the way out of a bin is linked on.
bool linkedThrough(GstPad *pad)
{
    GstPad *peer = gst_pad_get_peer(pad);
    // The inside of a ghost pad that leads out of a bin: on to what the
    // ghost pad itself is linked to. A ghost pad that leads into a bin is
    // an element's way in like any other pad.
    while (peer && GST_IS_PROXY_PAD(peer) && !GST_IS_GHOST_PAD(peer)) {
        GstProxyPad *ghost = gst_proxy_pad_get_internal(GST_PROXY_PAD(peer));
        gst_object_unref(peer);
        peer = ghost ? gst_pad_get_peer(GST_PAD(ghost)) : nullptr;
        if (ghost)
            gst_object_unref(ghost);
    }
    if (!peer)
        return false;
    gst_object_unref(peer);
    return true;
}

// aiffparse sends its first sound from a thread of its own as soon as it is
// set to PAUSED, while decodebin may still be linking its pad on to playbin
// on the thread that found the file's type; sound sent before that is
// refused as not linked and the file never opens. So the first sound waits
// here until the way on is linked (some milliseconds), the pad is flushed
// (the pipeline goes), or LinkWait has passed.
constexpr std::chrono::milliseconds LinkWait { 1000 };

GstPadProbeReturn holdFirstSoundUntilLinked(GstPad *pad, GstPadProbeInfo *, gpointer)
{
    const auto until = std::chrono::steady_clock::now() + LinkWait;
    while (!linkedThrough(pad) && !GST_PAD_IS_FLUSHING(pad) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return GST_PAD_PROBE_REMOVE;
}

} // namespace

GstElement *PlaybackPipeline::makeAudioSink(Elements &elements)
{
    // Found when the engine started, which every open waits for, or by a
    // later look.
    GstElement *output = nullptr;
    QByteArray factory;
    QString chosen;
    std::shared_ptr<OutputRecorder> recorder = outputRecorderInUse();
    if ((output = makeChosenOutput(&chosen))) {
        // The output chosen in the menu; should it fail, it is forgotten as
        // the engine's own is.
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
    elements.output = output;
    elements.outputFactory = factory;
    elements.outputId = chosen;
    GstElement *bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), volume, output, nullptr);
    gst_element_link(volume, output);
    GstPad *target = gst_element_get_static_pad(volume, "sink");
    // The way into the output: what the output (a recorder too) receives is
    // what passed the watch.
    watchOutput(target, elements.chain);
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
    const char *factoryName = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
    if (std::strcmp(factoryName, "aiffparse") == 0) {
        if (GstPad *source = gst_element_get_static_pad(element, "src")) {
            gst_pad_add_probe(source, GST_PAD_PROBE_TYPE_BUFFER, holdFirstSoundUntilLinked, nullptr, nullptr);
            gst_object_unref(source);
        }
        return;
    }
    if (std::strcmp(factoryName, "fluiddec") != 0)
        return;
    auto *elements = static_cast<Elements *>(data);
    if (elements->soundfont.isEmpty())
        elements->midiWithoutSoundfont = true;
    else
        g_object_set(element, "soundfont", QFile::encodeName(elements->soundfont).constData(), nullptr);
}

PlaybackPipeline::OutputTrouble PlaybackPipeline::outputTrouble(GstMessage *message) const
{
    const Elements &e = *m_elements;
    GstObject *output = GST_OBJECT_CAST(e.output);
    // Only a sink of the sound output fails that way: the silence and the
    // recorder do not.
    if (!output || (e.outputFactory.isEmpty() && e.outputId.isEmpty()))
        return OutputTrouble::None;
    if (message) {
        GstObject *source = GST_MESSAGE_SRC(message);
        return source && (source == output || gst_object_has_as_ancestor(source, output))
            ? OutputTrouble::Failed
            : OutputTrouble::None;
    }
    return !e.outputId.isEmpty() && !isListedOutput(e.outputId) ? OutputTrouble::Gone : OutputTrouble::None;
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
    GstElement *sink = makeAudioSink(*m_elements);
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
    m_elements->volume = gst_bin_get_by_name(GST_BIN(sink), VolumeName);
    // The elements outlive the signal: they release the playbin only after
    // setting it to NULL, when no element is made any more.
    g_signal_connect_data(m_playbin, "element-setup",
        reinterpret_cast<GCallback>(&PlaybackPipeline::onElementSetup), m_elements.get(), nullptr,
        GConnectFlags(0));
    m_bus = m_elements->bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(m_bus, keepWanted, nullptr, nullptr);
    // Like element-setup, emitted only while the elements are held.
    g_signal_connect_data(m_playbin, "about-to-finish", reinterpret_cast<GCallback>(&onAboutToFinish),
        &m_elements->chain, nullptr, GConnectFlags(0));

    // The pipeline's own thread makes the change to PAUSED that opens the
    // source, so that only that thread waits on a source that blocks.
    m_ownThread = std::thread(runOwnThread, m_elements);
    ask([](Wish &wish) { wish.playing = false; });
    // Every wait below lasts at most CancelCheck, so that a cancel from
    // another thread is noticed within one; none goes past the deadline.
    const auto slice = [deadline] {
        const auto left = deadline - std::chrono::steady_clock::now();
        return std::clamp<std::chrono::nanoseconds>(left, std::chrono::nanoseconds::zero(), CancelCheck);
    };
    const auto due = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
    GstStateChangeReturn change = GST_STATE_CHANGE_FAILURE;
    for (;;) {
        {
            Elements &e = *m_elements;
            std::unique_lock lock(e.mutex);
            if (e.settled.wait_for(lock, slice(), [&e] { return e.done == e.wish.serial; })) {
                change = e.opening;
                break;
            }
        }
        if (cancel.cancelled() || due()) {
            m_waitOnRelease = false;
            return { cancel.cancelled() ? MciError::OpenCancelled : MciError::OpenTimedOut, QString() };
        }
    }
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
            if (outputTrouble(message) == OutputTrouble::Failed) {
                failure.outputFailed = true;
                forgetFailedOutput();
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

void PlaybackPipeline::forgetFailedOutput()
{
    const Elements &e = *m_elements;
    if (!e.outputId.isEmpty())
        forgetChosenOutput(e.outputId);
    else
        forgetOutput(e.outputFactory);
}

void PlaybackPipeline::ask(const std::function<void(Wish &)> &change)
{
    Elements &e = *m_elements;
    {
        const std::lock_guard lock(e.mutex);
        change(e.wish);
        ++e.wish.serial;
    }
    e.asked.notify_all();
}

bool PlaybackPipeline::settled() const
{
    Elements &e = *m_elements;
    const std::lock_guard lock(e.mutex);
    return e.done == e.wish.serial;
}

void PlaybackPipeline::readBus()
{
    if (const int switches = m_elements->chain.switches; switches != m_switchesSeen) {
        // Playing goes on in the offered file, whose length is not known yet,
        // or in the next span of this one.
        m_switchesSeen = switches;
        m_length = -1;
        Chain &chain = m_elements->chain;
        const std::lock_guard lock(chain.mutex);
        m_span = chain.heard;
    }
    // While the pipeline's thread is busy, what is on the bus may belong to
    // the file as it was before the move under way, which takes it away.
    if (!settled())
        return;
    if (outputTrouble(nullptr) == OutputTrouble::Gone) {
        // The chosen output was taken away: the file plays on at the
        // engine's own.
        holdPositionHere();
        ask([](Wish &wish) { wish.newOutput = true; });
        return;
    }
    while (GstMessage *message = gst_bus_pop(m_bus)) {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        const bool outputFailed
            = type == GST_MESSAGE_ERROR && outputTrouble(message) == OutputTrouble::Failed;
        gst_message_unref(message);
        if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR)
            continue;
        if (outputFailed && !m_ended) {
            // The sound output failed (its server went away, its device was
            // taken away): the file goes on at the output in use now, from
            // where it was; the errors that followed from the output's go
            // with the move.
            forgetFailedOutput();
            holdPositionHere();
            ask([](Wish &wish) { wish.newOutput = true; });
            return;
        }
        // The end of the file, or an error that ends playing: hold still, and
        // let the next play start again from the beginning.
        ask([](Wish &wish) { wish.playing = false; });
        m_mode = Mode::Stopped;
        m_ended = true;
    }
}

void PlaybackPipeline::holdPositionHere()
{
    // While the pipeline's thread is busy the position held last stands.
    if (!settled())
        return;
    if (const qint64 at = queriedPositionMs(); at >= 0)
        m_heldAt = at;
}

void PlaybackPipeline::askMove(qint64 ms, bool play)
{
    ask([ms, play, span = m_span](Wish &wish) {
        if (ms >= 0) {
            wish.moveTo = ms;
            wish.span = span;
        }
        if (play)
            wish.playing = true;
    });
}

qint64 PlaybackPipeline::queriedPositionMs() const
{
    gint64 position = -1;
    if (gst_element_query_position(m_playbin, GST_FORMAT_TIME, &position) && position >= 0)
        return position / GST_MSECOND;
    return -1;
}

void PlaybackPipeline::withdrawOffer()
{
    m_elements->chain.withdraw();
}

bool PlaybackPipeline::offerNext(const QUrl &uri, const PlaySpan &span)
{
    readBus();
    return m_elements->chain.offer(uri.toEncoded(), span, fileLengthMs());
}

int PlaybackPipeline::chainedCount()
{
    return m_elements ? m_elements->chain.switches.load() : 0;
}

void PlaybackPipeline::setVolume(int level)
{
    m_elements->setVolume(qBound(0, level, 1000));
}

void PlaybackPipeline::moveToOutput()
{
    if (!m_playbin)
        return;
    readBus();
    holdPositionHere();
    ask([](Wish &wish) { wish.newOutput = true; });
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
    const bool fromStart = m_ended || (m_parkedAt >= 0 && m_parkedAt != m_span.fromMs);
    if (fromStart)
        m_heldAt = m_span.fromMs;
    else
        holdPositionHere();
    askMove(fromStart ? m_span.fromMs : -1, true);
    m_parkedAt = -1;
    m_ended = false;
    m_mode = Mode::Playing;
}

void PlaybackPipeline::playFrom(qint64 ms)
{
    readBus();
    const qint64 length = lengthMs();
    const qint64 target = m_span.fromMs + (length > 0 ? qMin(ms, length) : ms);
    const bool move = m_ended || m_parkedAt != target;
    askMove(move ? target : -1, true);
    m_heldAt = target;
    m_parkedAt = -1;
    m_ended = false;
    m_mode = Mode::Playing;
}

void PlaybackPipeline::parkAt(qint64 ms)
{
    readBus();
    askMove(ms, false);
    m_heldAt = ms;
    m_parkedAt = ms;
    m_ended = false;
    Elements &e = *m_elements;
    std::unique_lock lock(e.mutex);
    e.settled.wait_for(lock, ParkWait, [&e] { return e.done == e.wish.serial; });
}

void PlaybackPipeline::playSpan(const PlaySpan &span)
{
    readBus();
    m_span = span;
    const bool parkedWithin = m_parkedAt >= span.fromMs && (span.toMs < 0 || m_parkedAt < span.toMs);
    // The sound decoded ahead at the open has the file's gains.
    if (parkedWithin && !span.gainDb) {
        m_elements->chain.setSpan(span);
        return;
    }
    parkAt(parkedWithin ? m_parkedAt : span.fromMs);
}

void PlaybackPipeline::pause()
{
    readBus();
    withdrawOffer();
    if (m_mode != Mode::Playing)
        return;
    holdPositionHere();
    ask([](Wish &wish) { wish.playing = false; });
    m_mode = Mode::Paused;
}

void PlaybackPipeline::resume()
{
    readBus();
    if (m_mode != Mode::Paused)
        return;
    holdPositionHere();
    ask([](Wish &wish) { wish.playing = true; });
    m_mode = Mode::Playing;
}

void PlaybackPipeline::stop()
{
    readBus();
    withdrawOffer();
    if (m_mode != Mode::Stopped) {
        holdPositionHere();
        ask([](Wish &wish) { wish.playing = false; });
    }
    m_mode = Mode::Stopped;
}

PlaybackPipeline::Mode PlaybackPipeline::mode()
{
    readBus();
    return m_mode;
}

qint64 PlaybackPipeline::fileLengthMs()
{
    readBus();
    // Asked of the stream upstream of the sink, so never held by a sink that
    // waits for its server.
    gint64 duration = -1;
    if (gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &duration) && duration >= 0)
        m_length = duration / GST_MSECOND;
    return qMax<qint64>(m_length, 0);
}

qint64 PlaybackPipeline::lengthMs()
{
    const qint64 file = fileLengthMs();
    qint64 end = file;
    // A span's end past the file's (a file gone on to) is the file's end.
    if (m_span.toMs >= 0 && (file <= 0 || m_span.toMs < file))
        end = m_span.toMs;
    return qMax<qint64>(end - m_span.fromMs, 0);
}

qint64 PlaybackPipeline::positionMs()
{
    readBus();
    if (m_ended)
        return lengthMs();
    const qint64 at = settled() ? queriedPositionMs() : m_heldAt;
    const qint64 length = lengthMs();
    const qint64 within = std::max<qint64>(at - m_span.fromMs, 0);
    return length > 0 ? std::min(within, length) : within;
}

} // namespace tunvaro
