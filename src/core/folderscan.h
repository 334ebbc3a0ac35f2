#pragma once

#include "core/worklane.h"

#include <QString>
#include <QStringList>

// Which files of a folder become candidates, and how the candidates and the
// open dialog present them.
namespace tunvaro {

// The filter settings as they stand when a folder is opened: the check mark
// of "Filter Folder Files" and the Options window's type and name texts.
struct ScanFilter {
    bool on = true; // "Filter Folder Files" is checked
    QString type = QStringLiteral("all"); // optType: "all", "mp3", ... or any typed text
    QString name; // opzFiltro, as typed
};

// The open dialog's filter, pairs of description and patterns separated by
// "|". All sound types, unless the filter is on and its type is exactly one
// of "mp3", "wav", "wma", "asx", "mid" (letter case matters: "MP3" gives all
// types), which then stands alone.
QString OpenDialogFilter(const ScanFilter &filter);

// A sound file by the last three characters of its name in any case:
// "SONG.MP3" and "songmp3" are, "a.mp" and "mp" are not.
bool IsSoundFileName(const QString &name);

// Whether a file of the scanned folder becomes a candidate:
//   - it is a sound file (IsSoundFileName);
//   - with the filter on: the name filter is blanks only or the name holds
//     it exactly as typed ("Live" refuses "live.mp3"), and the type is
//     exactly "all" or equals the name's last three characters in lower
//     case (so a type typed as "MP3" takes nothing);
//   - the name is equal to or greater than chosenName by character codes
//     ("C.mp3" < "b.mp3"; of a name and its beginning the shorter is less).
bool AcceptCandidate(const QString &name, const QString &chosenName, const ScanFilter &filter);

// The folder in which the file at path was chosen, ending with "/":
// "/home/ann/x.mp3" -> "/home/ann/", "/x.mp3" -> "/".
QString FolderOfChosenFile(const QString &path);

// The candidate list's order, the one a file manager shows: letter case
// ignored, names equal but for case ordered by character codes ("a" < "B",
// "B" < "b").
bool CandidateLess(const QString &a, const QString &b);

// Sorts names into CandidateLess order, each name folded to its caseless
// form once instead of at every comparison.
void SortCandidates(QStringList &names);

struct ScanResult {
    QStringList names; // accepted names, in the file system's order
    // Names AcceptCandidate took that were left out all the same because
    // their path cannot be a file here (pathFitsHere).
    qsizetype tooLong = 0;
    bool finished = true; // false when the scan's token was cancelled
};

// Lists folder's files (not hidden, not special files, no folders, no links
// to folders or broken links; subfolders are not entered) and keeps the
// names AcceptCandidate takes. A folder that is missing or cannot be read
// gives no names. A name whose bytes are not valid in the file system's
// encoding cannot be named again by its decoded text and is left out, and
// so is a name that playlistLineCanHold refuses (a folder it refuses gives
// no names at all): a saved playlist could not hold it. A name longer than
// MaxNameBytes, or one that makes folder + name longer than MaxPathBytes,
// cannot be opened here: it is left out and counted in tooLong (a folder
// whose own path is too long gives no names).
//
// token is looked at before each name and once after the last: once it is
// cancelled the scan stops with finished false (also when the last name was
// already listed).
ScanResult ScanFolder(
    const QString &folder, const QString &chosenName, const ScanFilter &filter, const CancelToken &token);

} // namespace tunvaro
