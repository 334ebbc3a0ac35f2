#pragma once

#include "core/mcidevice.h"

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <optional>

// What goes on after the part of the file that plays, shared by the
// pipeline (playbackpipeline.cpp), its own thread (pipelinethread.cpp) and
// playbin's streaming threads: the offer of what follows, and the spans of
// the file heard at the output and decoded at the filter. Not for any other
// file.
namespace tunvaro {

// What follows the span that plays: another file from its start, taken by
// playbin at about-to-finish, or the next span of the same file (within),
// which follows without anything reopened where the span before ends.
struct Offer {
    QByteArray uri; // encoded; empty when none
    PlaySpan span;
    bool within = false;
};

// Spans are in milliseconds of the file's own time; the probes compare them
// with the stream time of the sound in nanoseconds. A span's toMs is -1
// when it ends where the file ends.
//
// The offer of another file is taken at about-to-finish, on a streaming
// thread, and the switch is noted when the new file's first sound reaches
// the output: by then the output has played out the old file (a change of
// rate waits for that) and taken the new file's segment, so length and
// position belong to the new file. A join within the file is settled where
// the sound is decoded (the filter, which applies the new span's gain from
// the join) and noted where it reaches the output, which ends the span
// there instead when nothing follows.
struct Chain {
    std::mutex mutex;
    Offer offered;
    bool taken = false; // handed to playbin, its stream not started yet
    bool decided = false; // about-to-finish came: the file's end is settled
    bool started = false; // the taken file's stream reached the output
    std::atomic<int> switches { 0 };
    // The uri whose sound plays, and the one taken; for a pipeline that
    // moves to another output, which opens again what plays.
    QByteArray playing;
    QByteArray takenUri;
    PlaySpan takenSpan;
    // The span heard at the output, and the one the filter decodes, which
    // runs ahead of it by the sound that waits for the output.
    PlaySpan heard;
    PlaySpan decoding;
    // The join the filter went for, not yet reached at the output.
    std::optional<PlaySpan> joining;
    // The filter passed the end of the span it decodes with no join
    // offered: the span ends there, and a join offered now is too late.
    bool spanDecided = false;
    // The span a move within the file lands in, for both sides to take as
    // its flush passes them.
    PlaySpan moved;

    // Whether uri (with span) now stands as the offer; see
    // PlaybackPipeline::offerNext. fileMs: the length of the file that
    // plays, 0 when not known.
    bool offer(const QByteArray &uri, const PlaySpan &span, qint64 fileMs);
    // Unless the offer is taken already.
    void withdraw();
    // Before anything plays, with nothing to flush: both sides play span.
    void setSpan(const PlaySpan &span);

    // On the output's streaming thread, as the start of a stream passes.
    void onStreamStart();
    // On the same thread, as the first sound after it (or the end of a file
    // that held none) passes.
    void onStreamData();
    // On the same thread, for a sound whose last sample ends at endNs of the
    // file: where in it the sound heard ends, nullopt when it goes on past
    // it. The join to a span within the file is noted here.
    std::optional<qint64> heardEndsWithin(qint64 endNs);
    // On the same thread, after a move.
    void onOutputFlushed();

    // On the filter's streaming thread: the span of a stream that starts,
    // when it is a file taken to go on to (nullopt for the same stream
    // again, or the file opened).
    std::optional<PlaySpan> spanOfNewStream();
    // On the same thread, for a sound whose last sample ends at endNs: the
    // join to the next span that it holds or starts at, when one is
    // offered. The filter's span is then the new one.
    struct Join {
        qint64 atNs = 0;
        PlaySpan span;
    };
    std::optional<Join> decodedPast(qint64 endNs);
    // On the same thread, after a move: the span decoded now.
    PlaySpan onFilterFlushed();
};

} // namespace tunvaro
