#pragma once

#include "core/worklane.h"
#include "playback/mcierror.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace tunvaro {

class OutputRecorder;

// One file open on GStreamer: a playbin for the sound only, and the whole of
// this program's GStreamer code, in files of one part each: the engine's
// start and its sound output (enginestartup.cpp), the pipeline and its going
// on to an offered file (playbackpipeline.cpp), letting go of it
// (pipelineteardown.cpp) and the sink that records what reached the output
// (recordingsink.cpp). Runs on the caller's thread and never polls:
// the bus is read only when a command or a status query comes in, and a sync
// handler keeps nothing on it but the few messages the device acts on, so the
// queue cannot grow while a file plays unattended. Only going on to an
// offered file happens on GStreamer's threads: the offer is handed to playbin
// at about-to-finish and the switch noted at the new stream's start, both
// under the offer's own lock.
//
// The caller's thread never waits on a source that blocks: the state change
// that opens the source runs on a thread of its own, and a pipeline that has
// not prerolled in time, or whose open was cancelled, is torn down on a
// helper thread, however long its streaming thread stays stuck.
class PlaybackPipeline {
public:
    enum class Mode { Stopped, Playing, Paused };

    struct Failure {
        MciError error = MciError::None;
        QString detail;
        // The sound output refused, not the file: it is no longer used (see
        // refreshOutput), and the file may open with the output in use now.
        bool outputFailed = false;
    };

    // Starts GStreamer and finds the sound output the first time it is
    // called (some 200 ms); false when GStreamer cannot be started. Waits for
    // a warm-up still under way instead of starting a second time.
    static bool startEngine();
    // The same start on a worker thread; returns at once. For a window that
    // is shown and idle, so that the first open costs what every later one
    // does. Does nothing once the engine has started or is starting.
    static void warmUp();
    static bool engineStarted();
    // The GStreamer sink factory the engine plays to ("pulsesink", found in
    // a copy of the program so that the sinks it refused are never loaded
    // here); empty while the engine has not started and while it plays into
    // silence: none was found, or the one found refused an open since.
    static QByteArray outputFactory();
    // Looks for the sound output again while the engine plays into silence,
    // so that a sound server started after the player is heard from the
    // next open on. At most once every OutputLookInterval (measured from the
    // end of the last look, the one at start included); returns at once
    // otherwise, while another thread looks, and before the engine started.
    // A look holds the caller for the copy of the program (some 100 ms, at
    // most 10 s): call it only where an open may take that long, never on
    // the window's thread.
    static void refreshOutput();
    static constexpr std::chrono::milliseconds OutputLookInterval { 5000 };
    // For tests: how the output is looked for (the factory found, empty for
    // none) in place of the copy of the program, and the interval between
    // looks; null and OutputLookInterval bring the usual ones back.
    static void setOutputLookup(std::function<QByteArray()> lookup);
    static void setOutputLookInterval(std::chrono::milliseconds interval);
    // Pipelines let go of and not yet released: after a close returns, those
    // given up because they did not preroll in time, their open was
    // cancelled or their streaming thread stayed stuck on the source, and
    // those let go of without waiting (releaseWithoutWaiting) until their
    // helper thread is done.
    static int pendingTeardowns();
    // For tests and measurements: every pipeline opened from now on plays
    // into a silent sink at the speed of real sound and tells recorder what
    // reached it. Null brings the sound output back for later opens.
    static void recordOutputTo(std::shared_ptr<OutputRecorder> recorder);

    // soundfont: the .sf2 file given to the MIDI synthesiser; empty when none
    // was found, and then a MIDI file is refused once it is recognised.
    explicit PlaybackPipeline(const QString &soundfont);
    // Stops and releases the pipeline; holds the caller at most 2 s, however
    // long a streaming thread stuck on its source takes to let go (the rest
    // happens on a helper thread), and not at all after an open that timed
    // out or was cancelled, nor after releaseWithoutWaiting.
    ~PlaybackPipeline();
    PlaybackPipeline(const PlaybackPipeline &) = delete;
    PlaybackPipeline &operator=(const PlaybackPipeline &) = delete;

    // Prepares uri to play from its start and returns once the first sound is
    // ready (mode Stopped, error None) or the file is refused, at the latest
    // after timeout (then OpenTimedOut, even when opening the source itself
    // blocks), or within some 10 ms of cancel being cancelled from another
    // thread (then OpenCancelled). Called once per object; a refused object
    // only goes away, and going away never blocks on a source that does not
    // answer.
    Failure open(const QUrl &uri, std::chrono::milliseconds timeout, const CancelToken &cancel = {});

    // Going away will not wait for the pipeline's threads to let go, not
    // even for a pipeline that prerolled: for one opened ahead and never
    // played, which may be let go of on a thread that must not wait.
    void releaseWithoutWaiting() { m_waitOnRelease = false; }

    // level: 0 (silent) to 1000 (full), linear.
    void setVolume(int level);
    // Plays from now on at the output chosen last (outputmonitor.h), or the
    // engine's own: from the position it is at, paused or stopped as it
    // was, with its volume. Holds the caller while the file prerolls again
    // there (a few milliseconds for a local file, at most some seconds).
    void moveToOutput();

    // Even Loudness (evenloudness.h): while on, a file whose tags give a
    // track gain plays at that gain. On at first; before open, for the
    // file's first sound; after, from the next sound decoded (the filter
    // sits before the half second that waits for the output), in the file
    // playing as in those it goes on to.
    void setEvenLoudness(bool on);

    // Plays from the current position; after the end of the file, from the
    // start. Returns at once.
    void play();
    // Moves to ms (beyond the length: to the end) and plays from there. Returns
    // once the move is done, so that the position reads ms straight after.
    // A pipeline parked at ms (parkAt) starts at once.
    void playFrom(qint64 ms);
    // Before anything plays: moves the paused pipeline to ms, so that a later
    // playFrom(ms) has nothing left to do but start; play() still plays from
    // the start. Returns once the sound at ms is ready.
    void parkAt(qint64 ms);
    // Pause holds the position and only acts while playing; resume only acts
    // while paused. Stop holds the position too; the next play goes on from it.
    void pause();
    void resume();
    void stop();

    // Gapless going on: once the open file ends, uri follows with no gap,
    // in the same stream, and length and position describe it from its
    // first sample on. True when the offer now stands. False when it is too
    // late to change what the end does: the end already went for an earlier
    // offer (which then stands), or the last moments of the file are under
    // way with no offer, and it will end as usual. An empty uri withdraws the
    // offer (true unless an offer is already taken). Stop, pause and any
    // move withdraw it too. The caller checks that uri is worth offering: a
    // uri that turns out undecodable at the switch ends playing like the end
    // of the file.
    bool offerNext(const QUrl &uri);
    // How often the pipeline went on to an offered uri since its open.
    int chainedCount();

    // Reads what happened since the last call: the end of the file (or an
    // error while playing) turns Playing into Stopped.
    Mode mode();
    // Milliseconds; 0 while unknown. After the end of the file the position
    // is the length.
    qint64 lengthMs();
    qint64 positionMs();

private:
    struct Elements;

    static void onElementSetup(GstElement *playbin, GstElement *element, void *elements);
    GstElement *makeAudioSink();
    bool isFromOutput(GstMessage *message) const;
    void noteMissingPlugin(GstMessage *message);
    Failure failureOf(GstMessage *error) const;
    void readBus();
    void seekTo(qint64 ms);
    void withdrawOffer(bool moving);

    QString m_soundfont;
    // Shared with the thread that changes the state during open, so that
    // whichever lets go last tears the pipeline down; the raw pointers below
    // are its members, valid as long as it is held.
    std::shared_ptr<Elements> m_elements;
    bool m_waitOnRelease = true;
    bool m_evenLoudness = true;
    int m_level = 1000; // the volume set last
    GstElement *m_playbin = nullptr;
    GstElement *m_volume = nullptr;
    GstBus *m_bus = nullptr;
    Mode m_mode = Mode::Stopped;
    bool m_ended = false;
    qint64 m_parkedAt = -1; // where parkAt left it, until it plays or moves
    qint64 m_length = -1;
    int m_switchesSeen = 0;
    QString m_missingDecoder;
};

} // namespace tunvaro
