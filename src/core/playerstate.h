#pragma once

#include "core/entries.h"
#include "core/folderscan.h"
#include "core/resumepoints.h"
#include "core/textconv.h"
#include "core/transitions.h"

#include <QString>

#include <memory>

namespace tunvaro {

// Everything the player knows while it runs, with its start values. The
// main window owns one of these for the whole run.
struct PlayerState {
    int CurrentIndex = 0; // index in ListB of the current entry
    QString CurrentFile; // file name part of the current entry (ShownName: a track's too)
    QString CurrentPath; // full path of the sound file of the entry last prepared
    // The entry's track when it is a cue track, else null; and the song it
    // names as one path (SongPathOf), by which where it was left is kept.
    std::shared_ptr<const SheetTrack> CurrentTrack;
    QString CurrentSong;
    // Two-digit folder number of the entry last prepared (PlayCurrent), of
    // the playlist's last entry after its totals, or the one a .plt Save
    // found for its header; what the next Save writes when it finds none.
    QString FolderTag;
    qint64 CandidateCount = 0; // candidates found by the last scan
    PauseMode PauseState = PauseMode::NotPaused;
    int FolderCount = 0; // highest folder number given out so far
    int OpenedFolder = 0; // folder number of the folder opened last
    QString PlaylistDir; // where playlist dialogs open; empty = cwd
    QString PlaylistPath; // playlist file last saved or opened
    // Where the song an opened playlist restarted at was left in an earlier
    // run: the next open of that very file plays on from there when the
    // point still fits it. Any open uses it up.
    SongPoint ResumeAt;
    // Where Stop left the song it stopped; forgotten at the next open.
    SongPoint StoppedAt;
    qint32 ListedSeconds = 0; // duration of the file last looked up
    qint32 DeviceSeconds = 0; // length of the open file as the device says
    double ElapsedSeconds = 0; // play time, advanced by 0.5 a clock tick
    bool FastWasOn = false; // rewind/forward were on when pause began
    bool PlayMode = false; // the user asked for playback
    bool StopAfter = false; // Tools -> Stop After This Song: playing stops at this file's end
    SoundTypes Types = SoundTypes::All; // Tools -> All Sound Types: which files are sound files
    bool GoingBack = false; // the last move was Previous
    QString VolumeText = SpacedNumber(1000); // volume as sent to the device
    bool FileMissing = false; // the last lookup found no such file
    // What the lookup of CurrentPath found, for the desktop's media controls.
    QString CurrentArtist;
    qint32 CurrentSeconds = 0; // its listed duration; 0 when none
    // What the transport shows; the window draws it (Form1::drawTransport).
    TransportControls Controls;
};

} // namespace tunvaro
