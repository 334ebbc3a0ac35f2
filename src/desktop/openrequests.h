#pragma once

#include "desktop/arrivals.h"

#include <QObject>
#include <QQueue>
#include <QStringList>

namespace tunvaro {

class Form1;
class Folders;
class PlaylistFile;

// Files and folders handed to the player from outside, carried out one at a
// time by the operations behind the window's own commands: a sound file is
// added as "Load a File to Playlist" adds it, a folder opened as the Open
// button opens it from its first sound file, a ".plt" file opened as "Open
// Playlist" opens it. Requests wait their turn: none starts while the
// window is busy (a folder scan, a playlist being read, an entry being
// prepared, a dialog or message box open) or while an earlier one runs.
class OpenRequests : public QObject {
    Q_OBJECT

public:
    OpenRequests(Form1 &form, Folders &folders, PlaylistFile &playlistFile, QObject *parent = nullptr);

    // Queues the paths that can be opened (relative ones are taken from
    // workingDir) and returns the refusal texts of the others, in order.
    // One call looks at no more than MaxPathsPerCall paths and lists no more
    // than MaxFoldersPerCall folders (a folder named again is taken once);
    // no more than MaxWaiting requests wait. What is past a bound is refused.
    QStringList open(const QStringList &paths, const QString &workingDir);

    static constexpr qsizetype MaxPathsPerCall = 10000;
    static constexpr qsizetype MaxFoldersPerCall = 32;
    static constexpr qsizetype MaxWaiting = 20000;

    // Nothing queued and nothing running.
    bool idle() const { return m_queue.isEmpty() && !m_running; }

    // The window is in the middle of something that lets events run, or
    // shows a modal dialog or box.
    bool windowBusy() const;

signals:
    // The last queued request has been carried out.
    void drained();

private:
    void schedule(int delayMs);
    void runNext();
    void carryOut(const Arrival &arrival);
    void addSoundFiles(const QList<Arrival> &files);

    Form1 &m_form;
    Folders &m_folders;
    PlaylistFile &m_playlistFile;
    QQueue<Arrival> m_queue;
    bool m_running = false;
    bool m_scheduled = false;
};

} // namespace tunvaro
