#pragma once

#include "playback/chain.h"
#include "playback/evenloudness.h"
#include "playback/playbackpipeline.h"

#include <QByteArray>
#include <QString>

#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// What one pipeline holds, shared by the pipeline object
// (playbackpipeline.cpp), playbin's streaming threads and the pipeline's own
// thread (pipelinethread.cpp). Not for any other file.
namespace tunvaro {

// The name of the volume element in every sink the engine makes.
constexpr const char *VolumeName = "tunvaro-volume";

// What the caller wants of the pipeline's own thread. Only the latest counts:
// a pause taken back before the thread came to it is never made.
struct PlaybackPipeline::Wish {
    bool playing = false; // PLAYING; otherwise held PAUSED
    qint64 moveTo = -1; // a move within the file, in ms, not yet made
    PlaySpan span; // the span the move lands in: the one the caller plays
    bool newOutput = false; // a move to the output in use now, not yet made
    bool quit = false; // let go of the pipeline
    quint64 serial = 0; // counts what was asked
};

// The playbin and what the device keeps of it. The pipeline's own thread
// sets it to NULL and releases it (release), after its last state change.
struct PlaybackPipeline::Elements {
    GstElement *playbin = nullptr;
    // The sink that plays (held by playbin) and the engine's output factory
    // it was made from, or the chosen output's id; both empty for the
    // silence and the recorder. Changed by the pipeline's thread only, and
    // read by the caller only while that thread is idle.
    GstElement *output = nullptr;
    QByteArray outputFactory;
    QString outputId;
    GstBus *bus = nullptr;
    // The volume element, changed with the sink, and the level it is at.
    std::mutex volumeMutex;
    GstElement *volume = nullptr;
    int level = 1000;
    QString soundfont;
    std::atomic<bool> midiWithoutSoundfont { false };
    Chain chain;
    // playbin's audio filter and what the streaming thread keeps of it.
    EvenLoudness loudness;
    // Counted among the pending teardowns until released.
    std::atomic<bool> counted { false };

    // Between the caller and the pipeline's thread: what is wished, how far
    // the thread got (the serial of the last wish carried out), the outcome
    // of the state change that opened the source, and whether the pipeline
    // is released.
    std::mutex mutex;
    std::condition_variable asked; // for the pipeline's thread
    std::condition_variable settled; // for the caller
    Wish wish;
    quint64 done = 0;
    GstStateChangeReturn opening = GST_STATE_CHANGE_FAILURE;
    bool released = false;

    Elements()
        : loudness(chain)
    {
    }
    Elements(const Elements &) = delete;
    Elements &operator=(const Elements &) = delete;
    // Sets the playbin to NULL and lets go of it; on the pipeline's thread,
    // or on the caller's for a pipeline whose thread never started.
    void release();
    void setVolume(int newLevel);
};

} // namespace tunvaro
