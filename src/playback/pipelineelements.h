#pragma once

#include "playback/evenloudness.h"
#include "playback/playbackpipeline.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>

// What one pipeline holds, shared by the pipeline object
// (playbackpipeline.cpp), playbin's streaming threads and whichever thread
// lets it go last (pipelineteardown.cpp). Not for any other file.
namespace tunvaro {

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
    // The uri whose sound plays, and the one taken; for a pipeline that
    // moves to another output, which opens again what plays.
    QByteArray playing;
    QByteArray takenUri;

    void onStreamStart()
    {
        const std::lock_guard lock(mutex);
        if (!taken)
            return; // the opened file's own start
        taken = false;
        decided = false;
        playing = takenUri;
        ++switches;
    }
};

// The playbin and what the device keeps of it. Its last holder sets it to
// NULL and releases it: the pipeline object, or, for a pipeline given up
// during open, the thread that changed its state or a helper thread
// (pipelineteardown.cpp).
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
    // playbin's audio filter and what the streaming thread keeps of it.
    EvenLoudness loudness;
    // Counted among the pending teardowns until released.
    std::atomic<bool> counted { false };

    Elements() = default;
    Elements(const Elements &) = delete;
    Elements &operator=(const Elements &) = delete;
    ~Elements();
};

} // namespace tunvaro
