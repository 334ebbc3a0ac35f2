#pragma once

#include "core/resumepoints.h"
#include "routines/roundkeeper.h"
#include "routines/serialwriter.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tunvaro {

class DeviceRoutines;
class Form1;
struct ResumeStore;

// Where each playlist's song was left, kept in the resume file (the state
// folder's resume.json) so that a reopened playlist plays on from there.
// While the Options' "Restart from its last played song" is ticked, leaving
// a playlist (closing the window, another playlist opened over it) notes
// the point of its song (leftPoint) under its file's path; a reopened
// playlist that restarts at that very song plays on from the point at the
// next Play.
//
// The window's thread never touches the file: looking a point up reads it
// on the worker that reads the playlist, and the changes noted are written
// by this keeper's writer (SerialWriter, latest wins: each write takes all
// the changes noted until it starts). A write reads the file again under
// its lock and applies only this player's changes to it, so that another
// player sharing the state folder keeps its points (changeResumeFile). A
// resume file that is missing or not one of ours counts as empty; one of a
// newer version, a symbolic link or anything but a regular file is left as
// it is (nothing is kept that run); a write that fails leaves the old file,
// said once on standard error, and its changes wait for the next write.
class ResumeKeeper {
public:
    // resumeFile: where the points are kept; empty keeps and finds nothing.
    ResumeKeeper(Form1 &form, DeviceRoutines &device, const QString &resumeFile);
    ~ResumeKeeper();
    ResumeKeeper(const ResumeKeeper &) = delete;
    ResumeKeeper &operator=(const ResumeKeeper &) = delete;

    // The point kept for a playlist file, looked up from any thread (it may
    // read the resume file, so never from the window's); it works on after
    // the keeper is gone.
    using Finder = std::function<std::optional<ResumePoint>(const QString &playlistPath)>;
    Finder finder() const;

    // The window's playlist is being left: where its song stands is noted
    // now, before the device stops it; recordLeaving keeps it. Its shuffle
    // round goes the same way, whatever the Options say of the song.
    void noteLeaving();
    // Keeps what noteLeaving noted under the playlist file the window holds
    // now (PlaylistPath; nothing without one), written off the window's
    // thread. Once per note. Gives the playlist's key and its new point
    // (empty: forgotten), or nullopt when nothing changed.
    struct Left {
        QString playlist;
        SongPoint point;
    };
    std::optional<Left> recordLeaving();
    // Runs then once every change recorded is written (or its write failed),
    // the shuffle rounds' too.
    void whenWritten(std::function<void()> then);
    // The shuffle rounds, kept and left beside the points.
    RoundKeeper &rounds() { return m_rounds; }

    // A reopened playlist restarts at songPath, kept its point: the point
    // to play on from when it names that very song; none otherwise.
    static SongPoint resumeFor(const std::optional<ResumePoint> &kept, const QString &songPath);

private:
    Form1 &m_form;
    DeviceRoutines &m_device;
    std::shared_ptr<ResumeStore> m_store;
    // What noteLeaving noted and recordLeaving is to keep; nullopt: nothing
    // noted, or what is kept stays.
    std::optional<SongPoint> m_left;
    SerialWriter m_writer { SerialWriter::Order::LatestWins };
    bool m_failureSaid = false;
    RoundKeeper m_rounds;
};

} // namespace tunvaro
