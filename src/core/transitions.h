#pragma once

#include <QString>

// The transport's transitions: what each one does to the buttons, the
// captions and the flags, kept as one table (transitions.cpp) so that a
// reader sees every state change of Play/Pause, Stop, Rewind, Forward,
// Previous, Next, Clear and the volume slider side by side. The window's
// handlers read their controls into a TransportView, call ApplyTransition
// and write the view back.
namespace tunvaro {

enum class Transition {
    Showing, // an entry is being shown on its way to play: the button shows Pause
    Started, // the current file was handed to the device in play mode
    Prepared, // the current entry is shown without playing (play mode off)
    Skipped, // a missing entry passed over in play mode
    Missing, // a missing entry stays current, or a skip found no file
    PlayPressed, // Play pressed on a prepared entry: play mode on
    Paused,
    Resumed,
    Stopped,
    Previous, // before the entry above is shown
    Next, // before the entry below is shown
    Jumped, // a double-click on an entry, before it is shown
    FileEnded, // the clock found the device no longer playing
    Finished, // the last entry has ended
    Restarted, // an opened playlist's entry is prepared to play on from
};

// What the transport shows: the buttons, the clock, the progress bar and the
// two time captions. The window draws exactly this and nothing reads the
// controls back. Rewind and Forward are held apart because FastWasOn
// remembers whether either was on.
struct TransportControls {
    bool playPause = false; // ComPlayPause enabled
    bool showsPause = false; // its face: Pause (tool tip "Pause") or Play
    bool stop = false;
    bool rewind = false; // ComFastB
    bool forward = false; // ComFastF
    bool previous = false;
    bool next = false;
    bool clear = false; // ComClose
    bool volume = false; // RegVolume
    bool clock = false; // TimeMusic running
    int progress = 0; // ProgSong's value
    int progressMaximum = 100; // ProgSong runs from 0 to this
    QString elapsedCaption = QStringLiteral("0"); // TempOra
    QString durationCaption = QStringLiteral("0'00\""); // Durata

    bool operator==(const TransportControls &) const = default;
};

// Whether the open file is paused: from a pause until it is resumed,
// stopped or left for another entry.
enum class PauseMode : quint8 { NotPaused, Paused };

// What a transition changes: the controls and the transport's flags.
struct TransportView : TransportControls {
    bool playMode = false;
    PauseMode pauseState = PauseMode::NotPaused;
    bool goingBack = false;
    bool fastWasOn = false;
    double elapsedSeconds = 0;

    bool operator==(const TransportView &) const = default;
};

// Whether Previous and Next have an entry to go to, where a row of the
// table says "by neighbours".
struct Neighbours {
    bool previous = false;
    bool next = false;
};
// The view after transition t, with Previous and Next as neighbours says
// where a row says "by neighbours".
TransportView ApplyTransition(Transition t, TransportView view, Neighbours neighbours);
// The same in the playlist's own order: Previous on exactly when
// currentIndex > 0, Next exactly when currentIndex < entryCount - 1.
TransportView ApplyTransition(Transition t, TransportView view, int currentIndex, int entryCount);

// Whether the player plays, as a media client is told: Paused while the
// file is paused, Playing while Play/Pause shows Pause (also while an entry
// is being shown on its way to play), Stopped otherwise.
enum class PlaybackStatus { Stopped, Playing, Paused };
PlaybackStatus PlaybackStatusOf(const TransportControls &controls, PauseMode pauseState);

// The transition's name as the table spells it, for messages and test rows.
QString TransitionName(Transition t);

// Where Previous, Next and the double-click go: the index to make current,
// or -1 when there is none (Previous at the first entry, Next at the last,
// a double-click with nothing selected, or any index outside the playlist),
// in which case nothing at all is to change.
int PreviousTarget(int currentIndex, int entryCount);
int NextTarget(int currentIndex, int entryCount);
int JumpTarget(int selectedIndex, int entryCount);

// The entry to try after a missing one in play mode: one down, or one up
// after Previous; -1 at the end of the playlist in that direction (a skip
// neither wraps nor turns round).
int SkipTarget(int currentIndex, int entryCount, bool goingBack);

// What the end of the playing file leads to, given whether Tools -> Stop
// After This Song is checked (stopAfter).
enum class AtFileEnd : quint8 {
    PlayNext, // the entry below is current and plays: gone on to, without a
              // gap where the device could
    PrepareNext, // the entry below is current and only prepared: playing
                 // stops as after Stop, and Play goes on from there
    Finish, // the last entry ended and stays current: the player finishes
};
// PlayNext exactly when an entry lies below currentIndex and stopAfter is
// off; with none below (the last entry, or an index outside the playlist)
// Finish, whatever stopAfter says. The device is offered the entry below to
// go on to without a gap exactly when this is PlayNext.
AtFileEnd FileEndOutcome(int currentIndex, int entryCount, bool stopAfter);
// The same where the order of play gives the entry to go on to, next (-1:
// none): Finish without one, whatever stopAfter says.
AtFileEnd FileEndOutcomeTo(int next, bool stopAfter);

// The volume slider: positions 0 (top) to 20 (bottom) give levels 1000 down
// to 0 in steps of 50; the caption is the level in percent, rounded down:
// 0 -> 1000 and "100%", 1 -> 950 and "95%", 20 -> 0 and "0%".
int VolumeLevel(int sliderValue);
QString VolumeCaption(int level);

// One tick of the half-second clock, before it asks the device anything.
struct ClockReading {
    double elapsedSeconds = 0; // advanced by half a second
    qint32 elapsedWhole = 0; // whole seconds, held at the bar's maximum
    QString caption; // TempOra: "???" for the first half second
    qint32 listedSeconds = 0; // 200 when nothing gave a length
    int barMaximum = 0; // ProgSong runs from 0 to this
};
ClockReading ClockTick(double elapsedSeconds, qint32 listedSeconds);

// What the clock shows at elapsedSeconds without advancing it, as after a
// seek: ClockTick(e, l) shows what ClockAt(e + 0.5, l) shows. 0 s -> "???",
// 30 s of 187 -> " 0' 30\"" on a bar of 187 at 30.
ClockReading ClockAt(double elapsedSeconds, qint32 listedSeconds);

} // namespace tunvaro
