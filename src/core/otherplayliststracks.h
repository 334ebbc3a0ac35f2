#pragma once

#include "core/entries.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

// Cue tracks in the playlists of other programs. M3U8 and XSPF name a track
// as Audacious writes it: the sheet's path, "?" and the track number
// ("/m/Album.cue?3"; the sound file's path when the sheet is kept inside
// it). A ".cue" file itself opens as the playlist of its tracks.
namespace tunvaro {

// What a location that names a track names.
struct TrackLocation {
    QString path; // the sheet's, or the sound file's that holds the sheet
    int number = 0; // 1..999
    bool operator==(const TrackLocation &) const = default;
};

// The track a location names: its part before the last "?" ends in ".cue"
// (any case) or names a sound file (SoundExtensionOf), and what follows is
// one to three decimal digits of a number from 1 to 999 ("?03" is track 3).
// None for any other location, "/m/Album.cue?0", "/m/a.mp3?1000" and
// "/m/notes.txt?3" among them.
std::optional<TrackLocation> trackLocationOf(QStringView location);

// The location of a track as written: "/m/Album.cue?3".
QString trackLocationText(const TrackLocation &track);

// The entry a row of a playlist names when it is a track: its sound file's
// name in the location's folder, and the track.
struct TrackOfRow {
    QString name;
    std::shared_ptr<const SheetTrack> track;
};
// The rows of a list of paths that are tracks, by their place in the list.
using TrackRows = QHash<qsizetype, TrackOfRow>;

// The track entries of the sheet file at path (a ".cue" beside its sound
// files), of folder number 0: its FILE names looked for among the files of
// its folder (sheetEntries). problems holds why tracks were left out (or
// why the sheet could not be read: then there are no entries).
struct SheetRead {
    QList<Entry> entries;
    QStringList problems;
};
SheetRead readSheetEntries(const QString &path);

// The rows of paths (absolute, as readPlaylistFiles gives them) that are
// track locations, each sheet read once however many rows name it (at most
// MaxCachedSheetTracks tracks are held at a time; past that the sheets read
// are let go and read again when named again). A sheet that cannot be read
// or has no such track keeps the row as a track of that number named by the
// sheet, so that saving the playlist writes the same location again: a
// missing entry unless the file is there. A track in a sound file's own
// sheet is its number in that file; the sheet inside is not read here.
// keepGoing, when given, is asked before each sheet is read; false stops
// with the rows found so far.
inline constexpr qsizetype MaxCachedSheetTracks = 100000;
TrackRows trackRowsOf(const QStringList &paths, const std::function<bool()> &keepGoing = {});

// A cue sheet opened as a playlist: the locations of its tracks, in sheet
// order, their rows, and why tracks were left out. No paths when the sheet
// could not be read or holds no track; problems then says why.
struct SheetPlaylist {
    QStringList paths;
    TrackRows tracks;
    QStringList problems;
};
SheetPlaylist sheetPlaylistAt(const QString &path);

} // namespace tunvaro
