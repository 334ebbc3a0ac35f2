#pragma once

#include <QString>
#include <QStringList>

namespace tunvaro {

class Form1;
class PlaylistEditing;
class Transport;

// Saving the playlist to a ".plt" file and opening one, replacing or
// extending the playlist and restarting at the song last played. The format
// itself is core/playlistformat; these handlers read and write the controls
// around it. A file that cannot be read or written is named in a critical
// message box with the system's reason, and nothing else changes.
class PlaylistFile {
public:
    PlaylistFile(Form1 &form, PlaylistEditing &editing, Transport &transport);

    // Save: writes to PlaylistPath, or runs Save As when there is none yet.
    void mSavePlistok_Click();
    // Save As: asks for a file name, then saves there (savePlaylistAs).
    void mSavePlist_Click();
    // Open: asks for a file and opens it (openPlaylist).
    void mOpenPlist_Click();

    // Writes the playlist to path; PlaylistPath and PlaylistDir follow it
    // once it is written. False (after the message) when it could not be.
    bool savePlaylistAs(const QString &path);
    // Reads the playlist file at path, then replaces or extends the playlist
    // with it and, as the Options say, prepares the song last played.
    // Window events run while it reads; a second open meanwhile is ignored,
    // and a Save meanwhile still writes the playlist as it was to the file
    // it came from.
    void openPlaylist(const QString &path);
    // An open is reading its file.
    bool reading() const { return m_reading; }

    // The window is closing: an Open still reading its file ends without
    // changing anything.
    void stopReading();

private:
    // Writes the playlist to path; false (after the message) when it could not.
    bool writePlaylist(const QString &path);
    // False when the file could not be read (after the message) or the
    // reading was stopped.
    bool readLines(const QString &path, QStringList &lines);
    void replaceCurrentPlaylist();
    void restartAt(const QString &entry);
    void showFailure(const QString &what, const QString &path, const QString &reason);

    Form1 &m_form;
    PlaylistEditing &m_editing;
    Transport &m_transport;
    bool m_reading = false;
    bool m_stopReading = false;
};

} // namespace tunvaro
