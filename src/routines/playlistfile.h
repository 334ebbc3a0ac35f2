#pragma once

#include "core/playlistformat.h"
#include "core/playlistformats.h"
#include "core/worklane.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace tunvaro {

class Form1;
class PlaylistEditing;
class Transport;

// Saving the playlist to a ".plt" file and opening one, replacing or
// extending the playlist and restarting at the song last played; the
// playlists of other players (M3U, PLS, XSPF) are opened and written too.
// The formats themselves are core/playlistformat and core/playlistformats;
// these handlers read and write the controls around them. A file that
// cannot be read or written is named in a critical message box with the
// system's reason, and nothing else changes.
class PlaylistFile {
public:
    PlaylistFile(Form1 &form, PlaylistEditing &editing, Transport &transport);

    // Save: writes to PlaylistPath, or runs Save As when there is none yet.
    void mSavePlistok_Click();
    // Save As: asks for a file name, then saves there (savePlaylistAs).
    void mSavePlist_Click();
    // Open: asks for a file and opens it (openPlaylist).
    void mOpenPlist_Click();

    // Writes the playlist to path, in the format its extension names (".plt"
    // for any other); PlaylistPath and PlaylistDir follow it once it is
    // written, and Save writes that format from then on. False (after the
    // message) when it could not be.
    bool savePlaylistAs(const QString &path);
    // Reads the playlist file at path off the window's thread (a regular
    // file of at most 64 MiB), then replaces or extends the playlist with it
    // and, as the Options say, prepares the song last played. A newer open,
    // a clear or closing the window meanwhile drops what was read. A file
    // that could not be taken whole (folders past the limit, entries that
    // are not local files) is not taken as the file Save writes to.
    void openPlaylist(const QString &path);
    // An open is reading its file.
    bool reading() const { return m_reading; }

    // The window is closing: an Open still reading its file ends without
    // changing anything.
    void stopReading();

private:
    // What a worker read of a playlist file.
    struct PlaylistRead {
        PlaylistType type = PlaylistType::Plt;
        QString failure; // why the file could not be read; empty when it was
        QStringList lines; // a .plt's header, folder and entry lines
        PlaylistFiles foreign; // what another player's playlist names
    };
    static PlaylistRead readPlaylistAt(const QString &path, const CancelToken &token);
    void showPlaylist(const QString &chosen, const PlaylistRead &read);
    // Another player's files as entries, their folders registered.
    PlaylistLoad loadForeign(const QStringList &paths) const;
    QByteArray playlistBytesAs(PlaylistType type);
    // Writes the playlist to path as type; false (after the message) when it could not.
    bool writePlaylist(const QString &path, PlaylistType type);
    void replaceCurrentPlaylist();
    void restartAt(const QString &entry);
    void showFailure(const QString &what, const QString &path, const QString &reason);

    Form1 &m_form;
    PlaylistEditing &m_editing;
    Transport &m_transport;
    bool m_reading = false;
    WorkLane m_readLane;
    // The format Save writes: the one the playlist was opened or saved as.
    PlaylistType m_type = PlaylistType::Plt;
    QObject m_context;
};

} // namespace tunvaro
