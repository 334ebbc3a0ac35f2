#pragma once

#include "core/entries.h"
#include "core/worklane.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Which files of a folder become candidates, and how the candidates and the
// open dialog present them.
namespace tunvaro {

// Which files count as sound files: the five types the player has always
// taken (mp3, wav, wma, asx, mid), or those and the types a Linux collection
// holds (Tools -> All Sound Types, checked at every start).
enum class SoundTypes { FirstFive, All };

// The types taken with SoundTypes::All beyond the five, in the order the
// open dialog lists them: flac, ogg, oga, opus, m4a, wv, aif, aiff.
const QStringList &NewSoundTypes();

// The type a name is taken as, in lower case, or empty when it is not a
// sound file. One of the five is known by the last three characters of the
// name in any case, with or without a dot ("SONG.MP3" and "songmp3" are
// "mp3"; "a.mp" is nothing); a newer type, with SoundTypes::All only, by the
// extension after the name's last dot in any case ("a.FLAC" is "flac",
// "aflac" and "a.flac.part" are nothing).
QString SoundTypeOf(const QString &name, SoundTypes types);

// The sound type a name's extension (after its last dot, in any case) names,
// of all thirteen, in lower case: "a.MP3" is "mp3", "a.flac" is "flac",
// "songmp3" and "a.flac.part" are nothing. For the engine, which goes by
// what a file is rather than by what the menus take.
QString SoundExtensionOf(const QString &name);

// Whether SoundTypeOf gives a type.
bool IsSoundFileName(const QString &name, SoundTypes types);

// The filter settings as they stand when a folder is opened: the check mark
// of "Filter Folder Files", the Options window's type and name texts, and
// the check mark of "All Sound Types".
struct ScanFilter {
    bool on = true; // "Filter Folder Files" is checked
    QString type = QStringLiteral("all"); // optType: "all", "mp3", ... or any typed text
    QString name; // opzFiltro, as typed
    SoundTypes types = SoundTypes::All;
};

// The open dialog's filter, pairs of description and patterns separated by
// "|". All sound types taken (the five, then the newer ones with
// SoundTypes::All), unless the filter is on and its type is exactly a type
// taken ("mp3", "flac"; letter case matters: "MP3" gives all types), which
// then stands alone.
QString OpenDialogFilter(const ScanFilter &filter);

// Whether a file of the scanned folder becomes a candidate:
//   - it is a sound file of the types taken (SoundTypeOf);
//   - with the filter on: the name filter is blanks only or the name holds
//     it exactly as typed ("Live" refuses "live.mp3"), and the type is
//     exactly "all" or equals the name's type (so a type typed as "MP3" or
//     "FLAC" takes nothing);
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

// Tracks a sheet left out, and why: the sheet's file name (for a sheet kept
// inside a sound file, that file's name) and its reasons, each once.
struct SheetProblems {
    QString sheet;
    QStringList reasons;

    bool operator==(const SheetProblems &) const = default;
};

struct ScanResult {
    // The candidates in the list's order (SortCandidates): each row a sound
    // file's name, with tracks[row] the sheet's track it stands for, or null
    // for the whole file.
    QStringList names;
    QList<std::shared_ptr<const SheetTrack>> tracks;
    // Names AcceptCandidate took that were left out all the same because
    // their path cannot be a file here (pathFitsHere).
    qsizetype tooLong = 0;
    // The sheets read that left tracks out, in the order they were read.
    QList<SheetProblems> problems;
    bool finished = true; // false when the scan's token was cancelled
};

// Lists folder's files (not hidden, not special files, no folders, no links
// to folders or broken links; subfolders are not entered) and keeps the
// names AcceptCandidate takes, sorted. A folder that is missing or cannot be
// read gives no names. A name whose bytes are not valid in the file
// system's encoding cannot be named again by its decoded text and is left
// out, and so is a name that playlistLineCanHold refuses (a folder it
// refuses gives no names at all): a saved playlist could not hold it. A
// name longer than MaxNameBytes, or one that makes folder + name longer than
// MaxPathBytes, cannot be opened here: it is left out and counted in tooLong
// (a folder whose own path is too long gives no names).
//
// With SoundTypes::All an album kept as one file is listed as its songs:
//   - a candidate that a ".cue" of the folder names (cueAudioFileName: in
//     another letter case or with another extension too) stands as that
//     sheet's tracks of it, in the sheet's order, where the file sorts; when
//     two sheets name it, the first in the list's order gives its tracks;
//   - a sheet's tracks of files the folder does not hold are listed where
//     the sheet's own name sorts, as missing entries; the filter decides on
//     the written file's name, and whether the sheet comes from chosenName
//     on on the sheet's name;
//   - a FLAC or WavPack candidate that no sheet beside it names stands as
//     the tracks of the sheet it holds inside, if any (embeddedCueSheet);
//   - a sheet's faulty tracks are left out, the good ones kept, and each
//     sheet that left some out is named in problems.
// With SoundTypes::FirstFive no sheet is read.
//
// token is looked at before each name, before each sheet or sound file is
// read, and once after the last: once it is cancelled the scan stops with
// finished false (also when the last name was already listed).
ScanResult ScanFolder(
    const QString &folder, const QString &chosenName, const ScanFilter &filter, const CancelToken &token);

} // namespace tunvaro
