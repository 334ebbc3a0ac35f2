#pragma once

#include <QString>

namespace tunvaro {

// The Options window's settings as they stand: what its file filter and its
// playlist switches say, kept as values as they change, so that a routine
// takes them without asking a control. A new window holds these start
// values. The group boxes' texts are handed out when the window closes.
struct Options {
    QString filterName; // opzFiltro, as typed
    QString filterType = QStringLiteral("all"); // optType's text: "all", "mp3", ... or any typed text
    bool saveOnExit = true; // oSaveOnExit: the playlist is saved when the player closes
    bool saveLastSong = true; // oSaveSuoFile: a save keeps trace of the song last played
    bool restartLastSong = true; // oRestartSuoFile: a reloaded playlist restarts at that song
    bool keepPlaylist = true; // oMaintPlayList: a reloaded playlist joins the current one

    bool operator==(const Options &) const = default;
};

} // namespace tunvaro
