#pragma once

#include "core/mcidevice.h"
#include "core/worklane.h"
#include "playback/mcierror.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace tunvaro {

class OutputRecorder;

// One file open on GStreamer: a playbin for the sound only. With the files
// it leans on, this is the whole of this program's GStreamer code, in files
// of one part each: the engine's start and its sound output
// (enginestartup.cpp), the pipeline's open, its commands and what it reads
// of its bus (playbackpipeline.cpp), the pipeline's own thread, which
// changes its state, moves it and lets go of it (pipelinethread.cpp), the
// audio filter of Even Loudness (evenloudness.cpp), the outputs listed and
// chosen (outputmonitor.cpp, whose monitor runs on a thread of its own) and
// the sink that records what reached the output (recordingsink.cpp).
//
// Three kinds of thread touch a pipeline. The caller's (the window's, or a
// worker that opens a file ahead and hands the object over) calls its
// methods, one at a time. It waits for the pipeline's thread only in open
// (bounded by its timeout and its cancel) and parkAt. Otherwise it asks
// GStreamer only what never waits on the sink or the source: the length,
// and, while the pipeline's thread is idle, the position and what is on the
// bus. Each pipeline's own thread makes every state change and every seek,
// in order: the change that opens the source, play, pause, moves within the
// file, the move to another output, holding still at the end, and at last
// setting it to NULL. A command records what the caller asked for and
// returns at once; mode and position answer what was asked for until the
// thread has carried it out (right after playFrom the position reads the
// target), so a sound server or a source that stops answering holds that
// thread alone. What is asked for and not yet begun gives way to what is
// asked for later. GStreamer's streaming threads run the rest: the offer is
// handed to playbin at about-to-finish and the switch noted as the new
// stream's first sound reaches the output, the join within the file settled
// at the filter and noted at the output, and the span's end cut there
// (padstream.h), all under the offer's own lock (chain.h); a sync handler keeps
// nothing on the bus but the few messages the device acts on, so the queue
// cannot grow while a file plays unattended. Nothing polls: the bus is read
// when a command or a status query comes in.
//
// Going away holds the caller for a bounded time at most (see the
// destructor): a pipeline whose thread stays stuck on its source or its sink
// is let go of by that thread once it returns, however long that takes.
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
    // cancelled or their own thread stayed stuck on the source or the sink,
    // and those let go of without waiting (releaseWithoutWaiting) until
    // their own thread is done with them.
    static int pendingTeardowns();
    // For tests and measurements: every pipeline opened from now on plays
    // into a silent sink at the speed of real sound and tells recorder what
    // reached it. Null brings the sound output back for later opens.
    static void recordOutputTo(std::shared_ptr<OutputRecorder> recorder);

    // soundfont: the .sf2 file given to the MIDI synthesiser; empty when none
    // was found, and then a MIDI file is refused once it is recognised.
    explicit PlaybackPipeline(const QString &soundfont);
    // Stops and releases the pipeline on its own thread, once that thread
    // has carried out what it was doing (what was asked for and not begun is
    // dropped). Holds the caller at most 2 s, however long a thread stuck on
    // the source or the sink takes to let go, and not at all after an open
    // that timed out or was cancelled, nor after releaseWithoutWaiting.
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
    // engine's own: from the position it is at (or moves to, when a move
    // within the file is under way), paused or stopped as it was, with its
    // volume. Returns at once; the file opens again there on the pipeline's
    // own thread, however long its source takes to answer.
    void moveToOutput();

    // Even Loudness (evenloudness.h): while on, a file whose tags give a
    // track gain plays at that gain. On at first; before open, for the
    // file's first sound; after, from the next sound decoded (the filter
    // sits before the half second that waits for the output), in the file
    // playing as in those it goes on to.
    void setEvenLoudness(bool on);

    // The commands below return at once, and mode and position answer as
    // if each were done already. Their times count from the start of the
    // span that plays (the whole file unless playSpan said otherwise).
    //
    // Plays from the current position; after the end of the span, from its
    // start.
    void play();
    // Moves to ms (beyond the length: to the end) and plays from there; the
    // position reads ms straight after. A pipeline parked there (parkAt)
    // only starts.
    void playFrom(qint64 ms);
    // Before anything plays: moves the paused pipeline to ms of the file,
    // so that a later playFrom there has nothing left to do but start;
    // play() still plays from the span's start. Unlike the commands, waits
    // until the sound at ms is ready (at most ParkWait): for the thread that
    // opens a file ahead.
    void parkAt(qint64 ms);
    // Before anything plays: from now on only span of the file plays (its
    // toMs -1, or before the file's end), as if it were the whole file; its
    // end ends playing as the file's end does, cut to the sample. Moves
    // there, waiting as parkAt does, unless parked within it already (and
    // then only when the span has a gain, which the sound decoded ahead
    // lacks).
    void playSpan(const PlaySpan &span);
    static constexpr std::chrono::milliseconds ParkWait { 10000 };
    // Pause holds the position and only acts while playing; resume only acts
    // while paused. Stop holds the position too; the next play goes on from it.
    void pause();
    void resume();
    void stop();

    // Gapless going on: once the open file ends, span of uri follows with
    // no gap, in the same stream, and length and position describe it from
    // its first sample on. True when the offer now stands. False when it is
    // too late to change what the end does: the end already went for an
    // earlier offer (which then stands), or the last moments of the file are
    // under way with no offer, and it will end as usual. An empty uri
    // withdraws the offer (true unless an offer is already taken). Stop and
    // pause withdraw it too; a move within the file (playFrom) keeps it
    // standing, and the end is settled afresh from where the file then
    // plays. The caller checks that uri is worth offering: a uri that turns
    // out undecodable at the switch ends playing like the end of the file.
    //
    // The file that plays, from where its span ends (the next span of it):
    // goes straight on there, without a switch of file, once the sound
    // reaches that point; too late once the sound decoded ahead passed that
    // point with no offer standing. Another file (or this one again) only
    // from its start (span.fromMs 0), and only after a span that ends at
    // its file's end; false otherwise.
    bool offerNext(const QUrl &uri, const PlaySpan &span);
    // How often the pipeline went on to an offered uri since its open.
    int chainedCount();

    // Reads what happened since the last call: the end of the file (or an
    // error while playing) turns Playing into Stopped. An error of the sound
    // output does not: the output is no longer used (a chosen one is
    // forgotten, the engine's own as in refreshOutput), and the file moves to
    // the output in use now, from where it was. So does a file whose chosen
    // output is no longer listed.
    Mode mode();
    // Milliseconds, of the span; 0 while unknown. After the end of the span
    // the position is the length.
    qint64 lengthMs();
    qint64 positionMs();
    // The length of the whole file that plays; 0 while unknown.
    qint64 fileLengthMs();

    // What a pipeline shares with its own thread and GStreamer's
    // (pipelineelements.h, for this class's files alone).
    struct Elements;
    struct Wish;

private:
    static void onElementSetup(GstElement *playbin, GstElement *element, void *elements);
    // Both run on the pipeline's own thread (pipelinethread.cpp), the sink
    // made there too for a move to another output.
    static GstElement *makeAudioSink(Elements &elements);
    static void runOwnThread(std::shared_ptr<Elements> elements);
    enum class OutputTrouble { None, Failed, Gone };
    // message: whether it tells of the sound output failing; null: whether
    // the chosen output the file plays at is no longer listed.
    OutputTrouble outputTrouble(GstMessage *message) const;
    // The output the file plays at failed: later sinks are made otherwise.
    void forgetFailedOutput();
    void noteMissingPlugin(GstMessage *message);
    Failure failureOf(GstMessage *error) const;
    void readBus();
    // Hands the pipeline's thread what the caller wants now; returns at once.
    void ask(const std::function<void(Wish &)> &change);
    // Whether the pipeline's thread has carried out all that was asked.
    bool settled() const;
    // Notes where the file stands before a command, for the position to
    // answer until the pipeline's thread has carried it out.
    void holdPositionHere();
    // Asks for a move to ms of the file (none for -1), into the span that
    // plays, and to play when play.
    void askMove(qint64 ms, bool play);
    // Where the playbin says it stands, in ms; -1 when it cannot tell.
    qint64 queriedPositionMs() const;
    void withdrawOffer();

    QString m_soundfont;
    // Shared with the pipeline's own thread, which lets go of it last; the
    // raw pointers below are its members, valid as long as it is held.
    std::shared_ptr<Elements> m_elements;
    std::thread m_ownThread;
    bool m_waitOnRelease = true;
    bool m_evenLoudness = true;
    GstElement *m_playbin = nullptr;
    GstBus *m_bus = nullptr;
    // What the caller was told: the mode, whether the end was reached, the
    // span it plays, and the position in the file answered while the
    // pipeline's thread is busy.
    Mode m_mode = Mode::Stopped;
    bool m_ended = false;
    PlaySpan m_span;
    qint64 m_heldAt = 0;
    qint64 m_parkedAt = -1; // where parkAt left it, until it plays or moves
    qint64 m_length = -1;
    int m_switchesSeen = 0;
    QString m_missingDecoder;
};

} // namespace tunvaro
