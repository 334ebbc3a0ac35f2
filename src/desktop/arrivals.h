#pragma once

#include "core/folderscan.h"
#include "core/worklane.h"

#include <QList>
#include <QString>
#include <QStringList>

class QUrl;

namespace tunvaro {

// What a path handed to the player from outside (command line, a second
// start, a drop, a media client) turns out to be, and so which command of
// the window takes it.
enum class ArrivalKind {
    SoundFile, // added as "Load a File to Playlist" does
    Playlist, // a ".plt", ".m3u", ".m3u8", ".pls", ".xspf" or ".cue" file, opened as "Open Playlist" does
    Folder, // opened as the Open button does, from firstFile on
    Missing, // nothing there (or a name that cannot be spelled here)
    NotSound, // a file of another type
    TypeNotTaken, // a file of a newer sound type while only the first five are taken
    NoSoundFiles, // a folder without a sound file in it
    UnlistableName, // a name no playlist line can hold (playlistLineCanHold)
    TooLong, // a name or path too long to be a file here (pathFitsHere)
};

struct Arrival {
    ArrivalKind kind = ArrivalKind::Missing;
    QString path; // absolute, without a trailing "/" (but "/" for the root); empty for TooLong
    QString firstFile; // Folder only: the full path of its first sound file
};

// Looks at path as it stands on disk now; a relative path is taken from
// workingDir. A sound file is known by its name (SoundTypeOf, with the types
// taken), a playlist by ".plt", ".m3u", ".m3u8", ".pls", ".xspf" or ".cue" in any case. A folder's first
// sound file is the first in character-code order ("B.mp3" before "a.mp3"), hidden files and subfolders left
// out, as the folder scan would take them all from it (and so are names no playlist line can hold, and names
// too long to be a file there). A path that pathFitsHere refuses, as given or once made absolute, is
// TooLong, and one no playlist line can hold UnlistableName, both before the disk is looked at.
Arrival ClassifyArrival(const QString &path, const QString &workingDir, SoundTypes types);

// "Tunvaro cannot open ...: no such file or folder" and the like, for a
// refused arrival, on one line (control characters in the path shown as
// escapes, see withControlsShown); empty for one that is taken. A TooLong
// arrival's path is not shown: it is TooLongText(1). The sound types a
// NotSound refusal names are the types taken.
QString RefusalText(const Arrival &arrival, SoundTypes types);

// The one line that counts the paths of a hand-over left out as too long
// to be files here (count at least 1).
QString TooLongText(qsizetype count);

// What the check of a hand-over found for one path it looked at.
struct CheckedPath {
    Arrival arrival; // taken when refusal is empty and repeated is false
    QString refusal; // RefusalText, or the text of the folder bound
    bool repeated = false; // a folder the same call named before: nothing more to do
};

// Looks at each of paths on disk, in order, as ClassifyArrival does with the
// types taken (a
// relative one taken from workingDir, the current folder when that is
// empty). A folder named again is marked repeated and not listed again; a
// folder past the first maxFolders distinct ones is refused with "... at
// most <maxFolders> folders are opened at a time" and not listed at all.
// Safe on any thread; looks at token between paths and, once it is
// cancelled, returns the paths looked at so far (fewer than paths).
QList<CheckedPath> CheckArrivals(const QStringList &paths, const QString &workingDir, SoundTypes types,
    qsizetype maxFolders, const CancelToken &token);

// Arguments as the command line gave them. Bytes that are not valid UTF-8
// cannot name a file the player could list again; such an argument is left
// out and its refusal text added to refused. No more than
// MaxPlaylistEntries arguments are taken (1,000,000: that many are, one
// more is not); one line in refused counts those left out past it.
QStringList ArgumentsAsPaths(int argc, const char *const *argv, QStringList *refused);

// What an address handed over (a drop, a media client's OpenUri) names.
// An address is a local file's when its scheme is "file" and its host is
// empty or "localhost", letter case ignored either way, as in a playlist:
// any other host is another computer, and so is "127.0.0.1", which is an
// address and not the name "localhost". Its path is decoded from the
// address's bytes, which must be UTF-8 and begin with "/" (an escape that
// is not UTF-8, "%E9", would otherwise stay in the name as it stands).
struct UrlArrival {
    enum class Kind {
        LocalFile, // path is the file's
        OtherHost, // a file: address of another computer
        NoLocalPath, // a file: address whose path is not UTF-8 or not absolute
        NotAFile, // any other scheme ("smb:", "https:"): not ours to open, left out quietly
    };
    Kind kind = Kind::NotAFile;
    QString path;
};
UrlArrival ArrivalOfUrl(const QUrl &url);

// The local paths of urls, in order, for OpenRequests::open. A file:
// address that is not a local file's adds a refusal (Tunvaro cannot open "<url>":
// ...) to refused; other schemes are left out quietly. No more than
// maxUrls addresses are looked at; one line in refused counts those past
// it.
QStringList LocalPathsOfUrls(const QList<QUrl> &urls, qsizetype maxUrls, QStringList *refused);

} // namespace tunvaro
