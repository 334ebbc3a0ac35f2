#pragma once

#include "core/resumepoints.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tunvaro {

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
// The window's thread never touches the file: the file is read once, on the
// first worker that needs it (a playlist being read looks its point up
// there), and every change is written on a worker, one write at a time, in
// the order noted, a whole new file renamed over the old. A resume file that
// is missing, unreadable or not one counts as empty; a write that fails
// leaves the old file and the player goes on.
class ResumeKeeper {
public:
    // resumeFile: where the points are kept; empty keeps and finds nothing.
    ResumeKeeper(Form1 &form, const QString &resumeFile);
    ~ResumeKeeper();
    ResumeKeeper(const ResumeKeeper &) = delete;
    ResumeKeeper &operator=(const ResumeKeeper &) = delete;

    // The point kept for a playlist file, looked up from any thread (it may
    // read the resume file, so never from the window's); it works on after
    // the keeper is gone.
    using Finder = std::function<std::optional<ResumePoint>(const QString &playlistPath)>;
    Finder finder() const;

    // The window's playlist is being left: where its song stands is noted
    // now, before the device stops it; recordLeaving keeps it.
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

    // A reopened playlist restarts at songPath, kept its point: the point
    // to play on from when it names that very song; none otherwise.
    static SongPoint resumeFor(const std::optional<ResumePoint> &kept, const QString &songPath);

private:
    Form1 &m_form;
    std::shared_ptr<ResumeStore> m_store;
    // What noteLeaving noted and recordLeaving is to keep; nullopt: nothing
    // noted, or what is kept stays.
    std::optional<SongPoint> m_left;
    QObject m_context;
};

} // namespace tunvaro
