#include "playback/playbackpipeline.h"

#include "playback/pipelineelements.h"

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

// Letting go of a pipeline: set to NULL and released on a helper thread, so
// that a streaming thread stuck on its source holds the caller for a bounded
// time only.
namespace tunvaro {

namespace {

// How long letting go of a pipeline may hold the caller; a close is done in
// a few milliseconds unless the streaming thread is stuck.
constexpr std::chrono::milliseconds TeardownWait { 2000 };

std::atomic<int> pendingTeardownCount { 0 };

} // namespace

PlaybackPipeline::Elements::~Elements()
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

int PlaybackPipeline::pendingTeardowns()
{
    return pendingTeardownCount;
}

} // namespace tunvaro
