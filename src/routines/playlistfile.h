#pragma once

#include "core/otherplaylists.h"
#include "core/otherplayliststracks.h"
#include "core/playlistsaving.h"
#include "core/pltfile.h"
#include "core/worklane.h"
#include "routines/playlistediting.h"
#include "routines/resumekeeper.h"
#include "routines/scheduler.h"
#include "routines/serialwriter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tunvaro {

class DeviceRoutines;
class FileDetails;
class Form1;
class Transport;

// Saving the playlist to a ".plt" file and opening one, replacing or
// extending the playlist and restarting at the song last played; the
// playlists of other players (M3U, PLS, XSPF) are opened and written too,
// and a cue sheet opens as the playlist of its tracks (never written).
// The formats themselves are core/pltfile and core/otherplaylists;
// these handlers read and write the controls around them. A file that
// cannot be read or written is named in a critical message box with the
// system's reason, and nothing else changes.
//
// A file is written only when the player changed what it holds: Save and
// Save As always write; the save on closing writes only a playlist changed
// since it was opened or saved (playlistChanged). A playlist of another
// player's type is written back keeping its entries' own texts, titles and
// the lines we pass over; one that could not be taken whole is not kept as
// the file Save writes to, so Save asks for a name. Saving looks the
// entries up and writes on a worker; its result is shown in one step, and
// saves run one after the other (a SerialWriter of its own, in order).
class PlaylistFile {
public:
    PlaylistFile(Form1 &form, PlaylistEditing &editing, Transport &transport, DeviceRoutines &device);

    // Where the playlists' songs were left (see ResumeKeeper): the playlist
    // left for another and the one closing the window are noted there.
    ResumeKeeper &resumeKeeper() { return m_resume; }

    // Save: writes to PlaylistPath, or runs Save As when there is none yet.
    void mSavePlistok_Click();
    // Save As: asks for a file name, then saves there (savePlaylistAs).
    void mSavePlist_Click();
    // Open: asks for a file and opens it (openPlaylist).
    void mOpenPlist_Click();

    // Writes the playlist to path, in the format its extension names (".plt"
    // for any other), on a worker; PlaylistPath and PlaylistDir follow it
    // once it is written, and Save writes that format from then on. A file
    // that could not be written is named in a message and nothing changes.
    void savePlaylistAs(const QString &path);
    // Closing: writes the playlist when the Options say so and it changed
    // (Save As asks for a name when there is no file yet), and keeps where
    // its song was left (ResumeKeeper::recordLeaving: at once when the
    // playlist's file is known, else once Save As has written it); then
    // calls done once nothing is being saved or kept any more.
    void saveOnExit(bool ticked, const std::function<void()> &done);
    // The playlist changed since it was opened or saved (or, with no file,
    // since the player started).
    bool changedSinceSaved() const;
    // A save is on its way.
    bool saving() const { return m_writer.writing(); }
    // Reads the playlist file at path off the window's thread (a regular
    // file of at most 64 MiB; a cue sheet of at most 4 MiB), then replaces or extends the playlist with it
    // and, as the Options say, prepares the song last played. A newer open,
    // a clear or closing the window meanwhile drops what was read. A file
    // that could not be taken whole (folders past the limit, entries that
    // are not local files) is not taken as the file Save writes to.
    void openPlaylist(const QString &path);

    // The window is closing: an Open still reading its file ends without
    // changing anything.
    void stopReading();

private:
    // What an opened playlist is added to: the folders in use, the folder
    // count and the room left in the playlist, as they will be once the
    // playlist is shown (nothing kept when it replaces the playlist).
    struct LoadBase {
        FolderRegistry folders;
        int folderCount = 0;
        qsizetype room = MaxPlaylistEntries;
        bool operator==(const LoadBase &) const = default;
    };
    LoadBase loadBaseNow() const;
    // What a worker read of a playlist file.
    struct PlaylistRead {
        PlaylistType type = PlaylistType::Plt;
        QString failure; // why the file could not be read; empty when it was
        QStringList lines; // a .plt's header, folder and entry lines
        qsizetype entriesPast = 0; // a .plt's entry lines past the most a playlist takes
        PlaylistFiles foreign; // what another player's playlist (or a cue sheet) names
        TrackRows tracks; // the rows of foreign.paths that are cue tracks
        QStringList sheetProblems; // a cue sheet's: why tracks were left out
        // The file's entries numbered against base, worked out with the read.
        LoadBase base;
        PlaylistLoad load;
        // The totals' parts of load's entries, made with the read.
        PlaylistEditing::PreparedParts parts;
        // The point the file's song was left at in an earlier run.
        std::optional<ResumePoint> resume;
    };
    static PlaylistRead readPlaylistAt(const QString &path, const LoadBase &base, const CancelToken &token);
    static PlaylistLoad loadOf(const PlaylistRead &read, const LoadBase &base);
    void showPlaylist(const QString &chosen, const PlaylistRead &read);
    // Another player's files as entries numbered on after the folders in
    // use, no more than room of them.
    // The rows of tracks are made entries of those tracks.
    static PlaylistLoad loadForeign(
        const QStringList &paths, const TrackRows &tracks, FolderRegistry folders, qsizetype room);
    PlaylistContent contentNow() const;

    // One save: what to write where, taken from the window when it starts.
    struct SaveJob {
        QString path;
        PlaylistType type = PlaylistType::Plt;
        bool saveAs = false; // PlaylistPath and PlaylistDir follow it
        PlaylistContent content;
        QString folderTag;
        QString headerName;
        std::shared_ptr<const KeptPlaylist> kept;
    };
    struct SaveResult {
        QString failure; // empty when written
        std::shared_ptr<const KeptPlaylist> kept; // what the written file now holds
    };
    void startSave(const QString &path, PlaylistType type, bool saveAs);
    // What an opened or saved file held, kept without its paths, which a
    // long playlist would hold twice; withPaths reads them again from the
    // kept bytes when a save needs them (nothing is kept when they no
    // longer read the same).
    static KeptPlaylist withoutPaths(KeptPlaylist kept);
    static KeptPlaylist withPaths(const KeptPlaylist &kept);
    static SaveResult writeJob(const SaveJob &job, FileDetails &details);
    void saveEnded(const SaveJob &job, const SaveResult &result);
    void replaceCurrentPlaylist();
    void restartAt(const std::optional<Entry> &entry, const std::optional<ResumePoint> &kept);
    void showFailure(const QString &what, const QString &path, const QString &reason);

    Form1 &m_form;
    PlaylistEditing &m_editing;
    Transport &m_transport;
    ResumeKeeper m_resume;
    Scheduler::Task m_reading; // an open reading its file: requests from outside wait for it
    WorkLane m_readLane;
    // The format Save writes: the one the playlist was opened or saved as.
    PlaylistType m_type = PlaylistType::Plt;
    // What another player's playlist held, for writing it back; none for a
    // ".plt" and for a playlist not taken whole.
    std::shared_ptr<const KeptPlaylist> m_kept;
    // What the file held when it was opened or saved; none when the player
    // holds more than it (a playlist opened onto another).
    std::optional<PlaylistContent> m_saved;
    SerialWriter m_writer { SerialWriter::Order::InOrder };
    QObject m_context;
};

} // namespace tunvaro
