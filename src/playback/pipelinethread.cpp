#include "playback/playbackpipeline.h"

#include "playback/pipelineelements.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

// The pipeline's own thread: every state change and every seek of one
// pipeline, in order, and at last letting go of it. The caller hands it
// wishes and goes on; a sink that waits for a sound server that stopped
// answering, or a source that waits for a share, holds this thread alone.
namespace tunvaro {

namespace {

// How long letting go of a pipeline may hold the caller; a close is done in
// a few milliseconds unless the pipeline's thread is stuck.
constexpr std::chrono::milliseconds TeardownWait { 2000 };
// A move settles in a few milliseconds in a local file; the waits for it are
// bounded only so that a stream that stalls lets later wishes through. The
// pipeline then gets there (or fails) by itself.
constexpr std::chrono::milliseconds SettleWait { 5000 };
// How often such a wait looks whether the pipeline is to be let go of.
constexpr std::chrono::milliseconds SettleSlice { 20 };

std::atomic<int> pendingTeardownCount { 0 };

GstClockTime nanoseconds(std::chrono::milliseconds ms)
{
    return static_cast<GstClockTime>(ms.count()) * GST_MSECOND;
}

void discardPending(GstBus *bus)
{
    while (GstMessage *message = gst_bus_pop(bus))
        gst_message_unref(message);
}

// Waits for the state change under way to end, at most SettleWait, and no
// longer once the pipeline is to be let go of: setting it to NULL ends the
// change anyway. FAILURE when the change failed.
GstStateChangeReturn settle(PlaybackPipeline::Elements &e)
{
    const auto end = std::chrono::steady_clock::now() + SettleWait;
    for (;;) {
        const GstStateChangeReturn result
            = gst_element_get_state(e.playbin, nullptr, nullptr, nanoseconds(SettleSlice));
        if (result != GST_STATE_CHANGE_ASYNC || std::chrono::steady_clock::now() >= end)
            return result;
        const std::lock_guard lock(e.mutex);
        if (e.wish.quit)
            return result;
    }
}

// Moves within the open file, to ms of it, in span. Paused first, so that no
// end of the file from before the move can be posted after it: what is on
// the bus then belongs to the old position, and goes. An offer to go on not
// yet taken stands, and playbin settles the end afresh from the new
// position. The sound after the move plays span: the probes take it as the
// move's flush passes them, so nothing from before the move counts in it.
void moveWithin(PlaybackPipeline::Elements &e, qint64 ms, const PlaySpan &span)
{
    gst_element_set_state(e.playbin, GST_STATE_PAUSED);
    settle(e);
    {
        const std::lock_guard lock(e.chain.mutex);
        e.chain.moved = span;
    }
    const bool moved = gst_element_seek_simple(e.playbin, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        static_cast<gint64>(ms) * GST_MSECOND);
    settle(e);
    discardPending(e.bus);
    if (!moved)
        e.chain.setSpan(span);
    Chain &chain = e.chain;
    const std::lock_guard lock(chain.mutex);
    if (!chain.taken)
        chain.decided = false;
}

} // namespace

void PlaybackPipeline::Elements::setVolume(int newLevel)
{
    // Straight on our own element: playbin's volume may act on the sound
    // server's stream volume as well, which would apply the level twice.
    const std::lock_guard lock(volumeMutex);
    level = newLevel;
    if (volume)
        g_object_set(volume, "volume", level / 1000.0, nullptr);
}

void PlaybackPipeline::Elements::release()
{
    if (playbin)
        gst_element_set_state(playbin, GST_STATE_NULL);
    if (bus) {
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        bus = nullptr;
    }
    {
        const std::lock_guard lock(volumeMutex);
        if (volume)
            gst_object_unref(volume);
        volume = nullptr;
    }
    if (playbin)
        gst_object_unref(playbin);
    playbin = nullptr;
    output = nullptr;
    if (counted)
        --pendingTeardownCount;
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    settled.notify_all();
}

namespace {

// Plays from now on at the sink made now (PlaybackPipeline::makeAudioSink):
// playbin takes another sink only while it is not running, and opens its
// uri again, that of the file that plays, never one taken to go on to and
// not yet heard. An offer of another file already taken is withdrawn, so
// the file ends as usual and the next one follows by a close and open; one
// not yet taken, or a join within the file, stands again once the file is
// back at `at` of span. Leaves it PAUSED; false when it could not preroll
// there, whose reason is then left on the bus.
template <typename MakeSink>
bool moveToSink(PlaybackPipeline::Elements &e, qint64 at, const PlaySpan &span, MakeSink makeSink)
{
    Chain &chain = e.chain;
    bool taken = false;
    QByteArray playing;
    Offer offered;
    {
        const std::lock_guard lock(chain.mutex);
        taken = chain.taken;
        playing = chain.playing;
        offered = std::exchange(chain.offered, {});
        if (chain.joining)
            offered = { playing, *std::exchange(chain.joining, std::nullopt), true };
        chain.taken = false;
        chain.decided = false;
    }
    gst_element_set_state(e.playbin, GST_STATE_READY);
    settle(e);
    // Whatever was posted belongs to the file as it played before.
    discardPending(e.bus);
    // No streaming thread runs now: nothing else sets the uri.
    if (taken)
        g_object_set(e.playbin, "uri", playing.constData(), nullptr);
    {
        const std::lock_guard lock(chain.mutex);
        chain.decided = false;
    }
    if (GstElement *sink = makeSink()) {
        g_object_set(e.playbin, "audio-sink", sink, nullptr);
        const std::lock_guard lock(e.volumeMutex);
        if (e.volume)
            gst_object_unref(e.volume);
        e.volume = gst_bin_get_by_name(GST_BIN(sink), VolumeName);
        if (e.volume)
            g_object_set(e.volume, "volume", e.level / 1000.0, nullptr);
    }
    // Opening the source again happens inside this change; a source that
    // stalls holds it, and this thread alone.
    if (gst_element_set_state(e.playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
        || settle(e) == GST_STATE_CHANGE_FAILURE)
        return false;
    if (at > 0 || span != PlaySpan {})
        moveWithin(e, std::max(at, span.fromMs), span);
    if (!offered.uri.isEmpty()) {
        // Unless the end was settled meanwhile (then it ends as usual).
        const std::lock_guard lock(chain.mutex);
        if (offered.within ? !chain.spanDecided && !chain.joining : !chain.decided && !chain.taken)
            chain.offered = offered;
    }
    return true;
}

} // namespace

void PlaybackPipeline::runOwnThread(std::shared_ptr<Elements> elements)
{
    Elements &e = *elements;
    GstState now = GST_STATE_NULL;
    for (;;) {
        Wish wish;
        {
            std::unique_lock lock(e.mutex);
            e.asked.wait(lock, [&e] { return e.wish.quit || e.wish.serial != e.done; });
            if (e.wish.quit)
                break;
            wish = e.wish;
            e.wish.moveTo = -1;
            e.wish.newOutput = false;
        }
        bool ready = true;
        if (now == GST_STATE_NULL) {
            // The open: opening the source happens inside this change, and
            // opening a named pipe with no writer or a file on a hung share
            // blocks there.
            const GstStateChangeReturn opening = gst_element_set_state(e.playbin, GST_STATE_PAUSED);
            now = GST_STATE_PAUSED;
            const std::lock_guard lock(e.mutex);
            e.opening = opening;
        } else if (wish.newOutput) {
            qint64 at = wish.moveTo;
            PlaySpan span = wish.span;
            gint64 position = -1;
            if (at < 0) {
                if (gst_element_query_position(e.playbin, GST_FORMAT_TIME, &position) && position > 0)
                    at = position / GST_MSECOND;
                const std::lock_guard lock(e.chain.mutex);
                span = e.chain.heard;
            }
            ready = moveToSink(e, at, span, [&e] { return makeAudioSink(e); });
            now = GST_STATE_PAUSED;
        } else if (wish.moveTo >= 0) {
            moveWithin(e, wish.moveTo, wish.span);
            now = GST_STATE_PAUSED;
        }
        // What is wished now, which may have changed while this thread was
        // held above.
        bool playing = false;
        {
            const std::lock_guard lock(e.mutex);
            playing = e.wish.playing && !e.wish.quit;
        }
        const GstState wanted = playing ? GST_STATE_PLAYING : GST_STATE_PAUSED;
        if (ready && wanted != now) {
            gst_element_set_state(e.playbin, wanted);
            now = wanted;
        }
        {
            const std::lock_guard lock(e.mutex);
            e.done = wish.serial;
        }
        e.settled.notify_all();
    }
    e.release();
}

PlaybackPipeline::~PlaybackPipeline()
{
    if (!m_elements)
        return;
    if (!m_ownThread.joinable()) {
        m_elements->release();
        return;
    }
    // Setting a pipeline to NULL waits for its streaming threads, and the
    // pipeline's thread may be stuck on the source or the sink for ever: the
    // caller waits for the release only up to TeardownWait, and not at all
    // for a pipeline already given up. A normal close is done well within
    // it, its threads and descriptors gone when this returns.
    m_elements->counted = true;
    ++pendingTeardownCount;
    Elements &e = *m_elements;
    bool released = false;
    {
        std::unique_lock lock(e.mutex);
        e.wish.quit = true;
        e.asked.notify_all();
        if (m_waitOnRelease)
            released = e.settled.wait_for(lock, TeardownWait, [&e] { return e.released; });
    }
    if (released)
        m_ownThread.join();
    else
        m_ownThread.detach();
}

int PlaybackPipeline::pendingTeardowns()
{
    return pendingTeardownCount;
}

} // namespace tunvaro
