#include "core/transitions.h"

#include "core/textconv.h"

#include <cmath>
#include <iterator>

namespace tunvaro {

namespace {

// How a row sets a control or a flag.
enum class To : quint8 {
    K, // kept as it was
    On,
    Off,
    Nb, // by neighbours: Previous on when an entry is above, Next when one is below
    Rem, // Rewind/Forward off, FastWasOn remembering whether either was on
    Was, // Rewind/Forward on when FastWasOn, else kept
};

enum class Face : quint8 { K, Play, Pause };

struct Row {
    Transition transition;
    const char *name;
    To playPause;
    Face face;
    To stop;
    To fast; // Rewind and Forward together
    To neighbours; // Previous and Next
    To clear;
    To volume;
    To clock;
    To playMode;
    To paused; // PauseState: On Paused, Off NotPaused
    To goingBack;
    To fastWasOn;
    bool barToZero;
    bool elapsedToZero;
    const char *elapsedCaption; // nullptr: kept
    const char *durationCaption; // nullptr: kept
};

using enum To;
constexpr Face Play = Face::Play;
constexpr Face Pause = Face::Pause;
constexpr Face KF = Face::K;

// Started keeps Rewind/Forward as the device routine set them by the length
// rule, and the clock as it started it (not at all when the open failed).
// Previous, Next and Jumped leave Stop and Rewind/Forward to the Started,
// Prepared or Missing row that follows once the new entry is shown.
// Missing keeps the clock: one left running by the file before stops itself
// at its next tick, when it sees FileMissing.
// clang-format off
constexpr Row Rows[] = {
//   transition               name           Play face   Stop Rew/ Prev Clr Vol  Clk  Play Pau- Go-  Fast bar    elaps. TempOra  Durata
//                                           Pause            Fwd  Next               Mode sed  Back Was  to 0   to 0
    {Transition::Showing,     "Showing",     K,   Pause, K,   K,   K,   K,  K,   K,   K,   K,   K,   K,   false, false, nullptr, nullptr},
    {Transition::Started,     "Started",     On,  Pause, On,  K,   K,   On, On,  K,   K,   K,   Off, Off, false, false, nullptr, nullptr},
    {Transition::Prepared,    "Prepared",    On,  Play,  Off, Off, Nb,  K,  K,   K,   K,   K,   K,   K,   false, false, nullptr, nullptr},
    {Transition::Skipped,     "Skipped",     On,  Play,  K,   K,   K,   K,  K,   K,   K,   K,   K,   K,   false, false, nullptr, nullptr},
    {Transition::Missing,     "Missing",     Off, Play,  Off, Off, Nb,  K,  K,   K,   K,   K,   K,   K,   false, false, nullptr, nullptr},
    {Transition::PlayPressed, "PlayPressed", K,   KF,    K,   K,   K,   K,  K,   K,   On,  K,   K,   K,   false, false, nullptr, nullptr},
    {Transition::Paused,      "Paused",      K,   Play,  Off, Rem, K,   K,  K,   Off, K,   On,  K,   K,   false, false, nullptr, nullptr},
    {Transition::Resumed,     "Resumed",     K,   Pause, On,  Was, K,   On, K,   On,  K,   Off, K,   K,   false, false, nullptr, nullptr},
    {Transition::Stopped,     "Stopped",     K,   Play,  Off, Off, K,   K,  K,   Off, Off, Off, K,   K,   true,  true,  nullptr, nullptr},
    {Transition::Previous,    "Previous",    On,  Play,  K,   K,   Off, K,  K,   Off, K,   Off, On,  K,   true,  false, nullptr, nullptr},
    {Transition::Next,        "Next",        On,  Play,  K,   K,   Off, K,  K,   Off, K,   Off, Off, K,   true,  false, nullptr, nullptr},
    {Transition::Jumped,      "Jumped",      On,  Play,  K,   K,   Off, K,  K,   Off, K,   Off, K,   K,   true,  false, nullptr, nullptr},
    {Transition::FileEnded,   "FileEnded",   K,   Play,  K,   K,   K,   K,  K,   K,   K,   K,   K,   K,   false, false, nullptr, nullptr},
    {Transition::Finished,    "Finished",    Off, Play,  Off, Off, K,   On, Off, Off, Off, K,   K,   K,   true,  false, "0",     "0'00\""},
    {Transition::Restarted,   "Restarted",   K,   Play,  Off, Off, Nb,  On, K,   K,   K,   K,   K,   K,   false, false, nullptr, nullptr},
};
// clang-format on

const Row &rowOf(Transition t)
{
    for (const Row &row : Rows) {
        if (row.transition == t)
            return row;
    }
    Q_UNREACHABLE();
}

void set(bool &target, To how)
{
    if (how == On)
        target = true;
    else if (how == Off)
        target = false;
}

} // namespace

TransportView ApplyTransition(Transition t, TransportView view, int currentIndex, int entryCount)
{
    return ApplyTransition(t, view, Neighbours { currentIndex > 0, currentIndex < entryCount - 1 });
}

TransportView ApplyTransition(Transition t, TransportView view, Neighbours neighbours)
{
    const Row &row = rowOf(t);
    set(view.playPause, row.playPause);
    if (row.face != Face::K)
        view.showsPause = row.face == Face::Pause;
    set(view.stop, row.stop);
    if (row.fast == Rem) {
        view.fastWasOn = view.rewind || view.forward;
        view.rewind = view.forward = false;
    } else if (row.fast == Was) {
        if (view.fastWasOn)
            view.rewind = view.forward = true;
    } else {
        set(view.rewind, row.fast);
        set(view.forward, row.fast);
    }
    if (row.neighbours == Nb) {
        view.previous = neighbours.previous;
        view.next = neighbours.next;
    } else {
        set(view.previous, row.neighbours);
        set(view.next, row.neighbours);
    }
    set(view.clear, row.clear);
    set(view.volume, row.volume);
    set(view.clock, row.clock);
    set(view.playMode, row.playMode);
    if (row.paused != K)
        view.pauseState = row.paused == On ? PauseMode::Paused : PauseMode::NotPaused;
    set(view.goingBack, row.goingBack);
    set(view.fastWasOn, row.fastWasOn);
    if (row.barToZero)
        view.progress = 0;
    if (row.elapsedToZero)
        view.elapsedSeconds = 0;
    if (row.elapsedCaption)
        view.elapsedCaption = QLatin1String(row.elapsedCaption);
    if (row.durationCaption)
        view.durationCaption = QLatin1String(row.durationCaption);
    return view;
}

PlaybackStatus PlaybackStatusOf(const TransportControls &controls, PauseMode pauseState)
{
    if (pauseState == PauseMode::Paused)
        return PlaybackStatus::Paused;
    return controls.showsPause ? PlaybackStatus::Playing : PlaybackStatus::Stopped;
}

QString TransitionName(Transition t)
{
    return QLatin1String(rowOf(t).name);
}

int PreviousTarget(int currentIndex, int entryCount)
{
    return currentIndex >= 1 && currentIndex < entryCount ? currentIndex - 1 : -1;
}

int NextTarget(int currentIndex, int entryCount)
{
    return currentIndex >= 0 && currentIndex + 1 < entryCount ? currentIndex + 1 : -1;
}

int JumpTarget(int selectedIndex, int entryCount)
{
    return selectedIndex >= 0 && selectedIndex < entryCount ? selectedIndex : -1;
}

int SkipTarget(int currentIndex, int entryCount, bool goingBack)
{
    return goingBack ? PreviousTarget(currentIndex, entryCount) : NextTarget(currentIndex, entryCount);
}

AtFileEnd FileEndOutcome(int currentIndex, int entryCount, bool stopAfter)
{
    return FileEndOutcomeTo(NextTarget(currentIndex, entryCount), stopAfter);
}

AtFileEnd FileEndOutcomeTo(int next, bool stopAfter)
{
    if (next < 0)
        return AtFileEnd::Finish;
    return stopAfter ? AtFileEnd::PrepareNext : AtFileEnd::PlayNext;
}

int VolumeLevel(int sliderValue)
{
    return 1000 - 50 * sliderValue;
}

QString VolumeCaption(int level)
{
    return PlainNumber(static_cast<qint64>(std::floor(level / 10.0))) + QLatin1Char('%');
}

ClockReading ClockTick(double elapsedSeconds, qint32 listedSeconds)
{
    return ClockAt(elapsedSeconds + 0.5, listedSeconds);
}

ClockReading ClockAt(double elapsedSeconds, qint32 listedSeconds)
{
    ClockReading r;
    r.elapsedSeconds = elapsedSeconds;
    r.elapsedWhole = static_cast<qint32>(std::floor(r.elapsedSeconds));
    r.caption = r.elapsedWhole == 0 ? QStringLiteral("???") : TimeCaption(r.elapsedWhole);
    r.listedSeconds = listedSeconds == 0 ? 200 : listedSeconds;
    r.barMaximum = r.listedSeconds;
    if (r.elapsedWhole > r.barMaximum)
        r.elapsedWhole = r.barMaximum;
    return r;
}

} // namespace tunvaro
