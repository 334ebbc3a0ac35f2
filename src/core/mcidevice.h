#pragma once

#include "core/soundoutputs.h"
#include "core/worklane.h"

#include <QString>

#include <optional>

namespace tunvaro {

// The alias the player opens each song under: the command strings name it,
// and the extensions below are asked about it.
inline const QString PlayerAlias = QStringLiteral("MP3Play");

// The playback device, driven by command strings such as
//   open "/music/a.mp3" type MPEGVideo Alias MP3Play Wait
//   status MP3Play mode
// One call carries out one command and gives its result code: 0 when it was
// done, an error code otherwise. A "status" command puts its answer in
// *reply (left empty when the command fails or reply is null).
// The part of a file an offer plays (a cue track): from fromMs to toMs
// (-1 = the end of the file), at gainDb while Even Loudness is on when
// given (else at the file's own track gain).
struct PlaySpan {
    qint64 fromMs = 0;
    qint64 toMs = -1;
    std::optional<double> gainDb;
    bool operator==(const PlaySpan &) const = default;
};

class MciDevice {
public:
    virtual ~MciDevice() = default;

    virtual int sendString(const QString &command, QString *reply = nullptr) = 0;

    // A clear text for an error code given by sendString; empty for 0.
    virtual QString errorString(int code) const = 0;

    // Our own extension beside the command strings.
    //
    // Gapless going on. The open file of alias, once it ends, goes straight
    // on to path with no gap and no new stream: the alias stays open and its
    // status (mode "playing", length, position from the new file's start)
    // describes the new file from then on. Returns true when the offer now
    // stands. False when the device cannot chain path after the open file
    // (an .asx, a type the device cannot decode or chain, no such alias),
    // and false as well when it is too late to change
    // what the end does because the device already went for the earlier
    // offer; then the earlier offer stands. An empty path withdraws the offer
    // (true unless too late). A stop, pause, close or a new open of the
    // alias withdraws the offer too; a seek ("play ... from") keeps it
    // standing, and what the end does is settled afresh from where the file
    // then plays. The file itself is looked at only when
    // the open one ends, off the caller's thread: one that is gone, empty,
    // unreadable or not a regular file by then is not gone on to, and the
    // open file ends as usual.
    virtual bool offerNext(const QString &alias, const QString &path, const PlaySpan &span)
    {
        Q_UNUSED(alias);
        Q_UNUSED(path);
        Q_UNUSED(span);
        return false;
    }
    bool offerNext(const QString &alias, const QString &path) { return offerNext(alias, path, PlaySpan {}); }
    // How many times alias has gone on to an offered file since it was
    // opened (0 after an open, and for an alias that is not open).
    virtual int chainedCount(const QString &alias)
    {
        Q_UNUSED(alias);
        return 0;
    }

    // Opening ahead. The slow part of opening path (reading it, finding its
    // type, making its first sound ready) is done here, on the calling
    // thread, which may be any thread, while sendString goes on being called
    // from its own. The next "open" of path takes what was prepared and
    // answers exactly as it would have; an open of another path, a "close",
    // or a newer prepareOpen lets it go. A device without it opens as usual.
    //
    // cancel says the file is no longer wanted: once it is cancelled (from
    // any thread) prepareOpen returns within a few milliseconds, however long
    // the file's source has yet to answer (a stalled stream waits out its
    // whole open timeout otherwise), and keeps nothing. Cancelling never
    // waits: what was half opened is let go of off the cancelling thread.
    virtual void prepareOpen(const QString &path, const CancelToken &cancel)
    {
        Q_UNUSED(path);
        Q_UNUSED(cancel);
    }
    // As prepareOpen, for a file that is to play from fromMs ("play ... from"
    // straight after its open): the prepared file is moved there too, so that
    // the play has only to start. A point outside the file is not moved to;
    // a plain "play" still plays from the start. A device without it
    // prepares as prepareOpen does.
    virtual void prepareOpenAt(const QString &path, qint64 fromMs, const CancelToken &cancel)
    {
        Q_UNUSED(fromMs);
        prepareOpen(path, cancel);
    }

    // Even Loudness. While on, a file whose tags give a track gain
    // (REPLAYGAIN_TRACK_GAIN, or R128_TRACK_GAIN as Opus files keep it)
    // plays at that gain; a file without one plays as it is, and so does
    // every file while off. Applies to the file playing from the sound it
    // decodes next (a real device decodes up to half a second ahead of what
    // is heard), to the files it goes on to and to every later open, one
    // prepared ahead included. Never starts the engine and never waits. A
    // device without it plays every file as it is.
    virtual void setEvenLoudness(bool on) { Q_UNUSED(on); }

    // Sound outputs. The watch tells the outputs present each time they
    // change (from any thread; the first time once the engine has started);
    // null for a device that has no choice of output, which plays where it
    // always does. setSoundOutput plays the files opened from now on at the
    // output of that id (one the watch listed), "" at the engine's own
    // choice; the file open moves there at once, from where it is, paused
    // still when paused. An id not present means the engine's own choice.
    // Never starts the engine.
    virtual SoundOutputWatch *soundOutputWatch() { return nullptr; }
    virtual void setSoundOutput(const QString &id) { Q_UNUSED(id); }

    // Where the open file of alias stands, in milliseconds from its start,
    // whether it plays, is paused or has ended (then its length); -1 when
    // alias is not open or the device cannot tell. Asked when the player
    // leaves a song for good (Stop, closing, another playlist), so that a
    // reopened playlist plays on from there; unlike "status ... position" it
    // sends nothing, and never starts the engine.
    virtual qint64 positionOf(const QString &alias)
    {
        Q_UNUSED(alias);
        return -1;
    }
};

} // namespace tunvaro
