#pragma once

#include "core/worklane.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tunvaro {

// What a path handed to the player from outside (command line, a second
// start, a drop, a media client) turns out to be, and so which command of
// the window takes it.
enum class ArrivalKind {
    SoundFile, // added as "Load a File to Playlist" does
    Playlist, // a ".plt", ".m3u", ".m3u8", ".pls" or ".xspf" file, opened as "Open Playlist" does
    Folder, // opened as the Open button does, from firstFile on
    Missing, // nothing there (or a name that cannot be spelled here)
    NotSound, // a file of another type
    NoSoundFiles, // a folder without a sound file in it
    UnlistableName, // a name no playlist line can hold (playlistLineCanHold)
};

struct Arrival {
    ArrivalKind kind = ArrivalKind::Missing;
    QString path; // absolute, without a trailing "/" (but "/" for the root)
    QString firstFile; // Folder only: the full path of its first sound file
};

// Looks at path as it stands on disk now; a relative path is taken from
// workingDir. A sound file is known by the last three characters of its name
// in any case, a playlist by ".plt", ".m3u", ".m3u8", ".pls" or ".xspf" in any case. A folder's first sound
// file is the first in character-code order ("B.mp3" before "a.mp3"), hidden files and subfolders left out,
// as the folder scan would take them all from it (and so are names no playlist line can hold). A path no
// playlist line can hold is refused before the disk is looked at.
Arrival ClassifyArrival(const QString &path, const QString &workingDir);

// "Tunvaro cannot open ...: no such file or folder" and the like, for a
// refused arrival, on one line (control characters in the path shown as
// escapes, see withControlsShown); empty for one that is taken.
QString RefusalText(const Arrival &arrival);

// What the check of a hand-over found for one path it looked at.
struct CheckedPath {
    Arrival arrival; // taken when refusal is empty and repeated is false
    QString refusal; // RefusalText, or the text of the folder bound
    bool repeated = false; // a folder the same call named before: nothing more to do
};

// Looks at each of paths on disk, in order, as ClassifyArrival does (a
// relative one taken from workingDir, the current folder when that is
// empty). A folder named again is marked repeated and not listed again; a
// folder past the first maxFolders distinct ones is refused with "... at
// most <maxFolders> folders are opened at a time" and not listed at all.
// Safe on any thread; looks at token between paths and, once it is
// cancelled, returns the paths looked at so far (fewer than paths).
QList<CheckedPath> CheckArrivals(
    const QStringList &paths, const QString &workingDir, qsizetype maxFolders, const CancelToken &token);

// Arguments as the command line gave them. Bytes that are not valid UTF-8
// cannot name a file the player could list again; such an argument is left
// out and its refusal text added to refused.
QStringList ArgumentsAsPaths(int argc, const char *const *argv, QStringList *refused);

} // namespace tunvaro
