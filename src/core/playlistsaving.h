#pragma once

#include "core/entries.h"
#include "core/entrylist.h"
#include "core/otherplaylists.h"

#include <QString>
#include <QStringList>

// When a playlist file is written. The player writes a user's file only when
// it changed what the file holds: a Save the user asks for always writes,
// the save on closing only what changed since the file was opened or saved.
namespace tunvaro {

// What the player holds that a playlist file records.
struct PlaylistContent {
    QStringList folders; // the folders' paths, folder 1 first
    EntryList entries; // the playlist's entries
    // A ".plt"'s header line without its "@ ": the current entry's folder
    // number and, as the Options say, its name ("02-song.mp3", "02-").
    QString header;
};

// Whether a file of type that holds saved would hold something else if now
// were written to it. A ".plt" records the folders, the entries and its
// header; the other types only the files the entries name, in order.
bool playlistChanged(PlaylistType type, const PlaylistContent &saved, const PlaylistContent &now);

// What closing the player does with the playlist.
enum class ExitSave {
    Nothing, // nothing changed (or the save on closing is off)
    Write, // written to the file it came from or was last saved to
    AskForName, // it changed and has no file yet: Save As asks for one
};
ExitSave exitSaveOf(bool saveOnExit, bool changed, const QString &playlistPath);

// The whole paths the entries name through their folders, in order, a cue
// track's as its song path ("/m/Album.cue?3", SongPathOf); an entry of a
// folder not listed gives an empty path.
QStringList entryPaths(const QStringList &folders, const EntryList &entries);

// Why a playlist of folderCount folders, holding a cue track or not, cannot
// be saved as type; empty when it can. A ".plt" numbers at most
// MaxFolderNumber folders with two digits and has no line for a track; a
// cue sheet is only ever read. Each refusal points to M3U8 and XSPF, which
// hold both.
QString saveRefusal(PlaylistType type, qsizetype folderCount, bool hasTracks);

} // namespace tunvaro
