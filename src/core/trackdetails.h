#pragma once

#include "core/entries.h"
#include "core/filedetails.h"

#include <QString>

#include <optional>

namespace tunvaro {

// The song an entry names, as one path: the sound file's, or for a cue
// track the sheet's (the sound file's when the sheet is kept inside it)
// followed by "?" and the track number, "/music/Album.cue?3", as M3U8 and
// XSPF playlists write it. folder ends with "/". It tells the songs of one
// file apart wherever a song is kept by its path (where it was left).
QString SongPathOf(const QString &folder, const Entry &entry);
// The same of a sound file's path and its track (null for the whole file).
QString SongPathOf(const QString &soundPath, const SheetTrack *track);

// What the player shows of a track, from what its sound file gives: its
// duration is its span's (to the end of the file for the last track, from
// the file's duration), its artist the sheet's performer, else the file's,
// its year the sheet's date's, else the file's. A missing file stays
// missing; a span the file's duration does not reach has no duration.
FileInfo TrackDetails(const FileInfo &file, const SheetTrack &track);

// The details of an entry: its file's, or its track's (TrackDetails) from
// its file's. folder ends with "/".
FileInfo LookupEntry(FileDetails &details, const QString &folder, const Entry &entry);
// As FileDetails::known, for an entry.
std::optional<FileInfo> KnownEntry(FileDetails &details, const QString &folder, const Entry &entry);

} // namespace tunvaro
