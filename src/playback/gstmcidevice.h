#pragma once

#include "core/mcidevice.h"
#include "playback/mcicommand.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tunvaro {

class PlaybackPipeline;

// The playback device on GStreamer: one pipeline per open alias (aliases
// ignore letter case). GStreamer is started by the first open (or earlier by
// PlaybackPipeline::warmUp), so a player that only stops and closes never
// starts it.
//
// An open never holds the caller longer than its bound: a local file that
// has neither prerolled nor failed within LocalOpenTimeout is refused with
// OpenTimedOut (local files preroll in milliseconds), a stream named by an
// .asx within the open timeout. Anything that is not a regular file (a named
// pipe, a device node, a socket) is refused at once, unread. Should the
// sound output refuse the file (the sound server went away), the file is
// tried once more within what is left of its bound, with the output looked
// for again in a preparation, in silence otherwise.
//
// status replies: length and position in decimal milliseconds, mode one of
// "playing", "paused", "stopped" (after open, after stop, and once the end of
// the file is reached, or of the last file it went on to). The end of the
// file is noticed when the next command for the alias comes in. No command
// waits on GStreamer's state changes: each pipeline makes them on a thread
// of its own (playbackpipeline.h), and status answers what was asked for
// meanwhile.
class GstMciDevice : public MciDevice {
public:
    GstMciDevice();
    ~GstMciDevice() override;

    int sendString(const QString &command, QString *reply = nullptr) override;

    // The text of code, naming the alias, decoder or word of the last
    // failure that gave this code when there was one.
    QString errorString(int code) const override;

    // Chains only between local files of the types playbin decodes the same
    // way once started (mp3, wav, wma, FLAC, Ogg, Opus, M4A, WavPack and
    // AIFF, by extension): a MIDI file needs its synthesiser set up,
    // an .asx its reader, so either side being one of those is refused, and
    // the open file goes on by the usual close and open. Too late as well
    // (false) once the last moments of the open file are under way with no
    // offer standing: it then ends as usual.
    using MciDevice::offerNext;
    bool offerNext(const QString &alias, const QString &path, const PlaySpan &span) override;
    int chainedCount(const QString &alias) override;
    qint64 positionOf(const QString &alias) override;
    // Opens path's pipeline up to its first sound (or to its refusal) on
    // the calling thread and keeps it, one at most, for the open that
    // follows: the .asx is read, the engine started, the sound output looked
    // for again when none is in use (PlaybackPipeline::refreshOutput) and
    // the file prerolled there, not in the open command. A cancel is looked
    // at between these steps (the engine's start and a look for the output
    // are not cut short) and every 10 ms while the file prerolls; a
    // pipeline let go of unused (cancelled, superseded, or dropped by a
    // close or another open) is released on a helper thread, unwaited for.
    void prepareOpen(const QString &path, const CancelToken &cancel) override;
    void prepareOpenAt(const QString &path, qint64 fromMs, const CancelToken &cancel) override;
    // On at first. Through GStreamer's rgvolume and rglimiter; where they
    // are missing every file plays as it is (one warning on standard error).
    void setEvenLoudness(bool on) override;
    // The outputs of GStreamer's device monitor, started with the engine.
    // A choice acts on the files open at once (each prerolls again at the
    // new output, from where it was, on its pipeline's thread: the call
    // returns at once) and on every later open.
    SoundOutputWatch *soundOutputWatch() override;
    void setSoundOutput(const QString &id) override;

    // The soundfonts tried for MIDI files, in order; the first readable one
    // is used. An empty list, or one with no readable file, refuses MIDI.
    void setSoundfontPaths(const QStringList &paths) { m_soundfonts = paths; }
    // How long the open of a stream named by an .asx may take before it is
    // refused (a slow network stream).
    void setOpenTimeout(std::chrono::milliseconds timeout) { m_openTimeout = timeout; }

    static constexpr std::chrono::milliseconds LocalOpenTimeout { 2000 };

private:
    // A file opened up to its first sound, or the reason it was refused.
    struct Opened {
        std::unique_ptr<PlaybackPipeline> pipeline;
        MciError error = MciError::None;
        QString detail;
    };
    struct Prepared {
        quint64 ticket = 0;
        QString path;
        Opened opened;
    };

    int fail(MciError error, const QString &detail = QString());
    int open(const MciCommand &command);
    // Safe from any thread. mayLookForOutput: the caller may be held while
    // the sound output is looked for again (not the command's thread).
    Opened openFile(const QString &path, const CancelToken &cancel, bool mayLookForOutput) const;
    // What was prepared for path, taken; nothing when another path (or none)
    // was prepared, which is then let go of all the same.
    std::optional<Opened> takePrepared(const QString &path);
    int status(PlaybackPipeline &pipeline, MciStatusItem item, QString *reply);
    QString soundfont() const;

    std::map<QString, std::unique_ptr<PlaybackPipeline>> m_pipelines;
    // The aliases whose open file may go on to an offered one.
    QSet<QString> m_chainable;
    QHash<int, QString> m_details;
    QStringList m_soundfonts;
    std::chrono::milliseconds m_openTimeout { 15000 };
    // Read by the preparations on their workers.
    std::atomic<bool> m_evenLoudness { true };
    std::mutex m_preparedLock;
    quint64 m_tickets = 0; // under m_preparedLock
    std::optional<Prepared> m_prepared; // under m_preparedLock
};

} // namespace tunvaro
