#pragma once

#include "core/entries.h"
#include "core/transitions.h"
#include "core/worklane.h"
#include "routines/gaplessoffer.h"
#include "routines/scheduler.h"
#include "ui/form1.h"

#include <QObject>

#include <functional>
#include <optional>
#include <variant>

namespace tunvaro {

class DeviceRoutines;
class DetailsLookup;
struct FoundDetails;

// The transport: preparing and playing the current entry, the buttons
// Play/Pause, Stop, Previous, Next, Rewind and Forward, the double-click on
// a playlist entry, the volume slider, and the half-second clock that moves
// on to the next entry by itself. What each step does to the buttons, the
// captions and the flags is the table of core/transitions.h; these handlers
// send the device commands and write the table's rows to the window.
//
// A step of the transport holds the window (a Scheduler::Hold) from its
// start to its end: while its entry's details are read off the window's
// thread, and while a message box it shows (an open the device refuses)
// lets events run. A clock tick that comes meanwhile is dropped (the next
// one comes half a second later); a click on a transport control, a key or
// a call from another handler waits in the scheduler until the step is
// done.
class Transport {
public:
    Transport(Form1 &form, DeviceRoutines &device, DetailsLookup &details);
    ~Transport();

    // Where the window's handlers wait for a step of the transport: the one
    // queue of what arrives meanwhile, and idle() once it has run. Closing
    // the window drops what waits.
    Scheduler &scheduler() { return m_scheduler; }
    // A step of the transport is under way (the scheduler is held).
    bool stepUnderWay() const { return m_scheduler.busy(); }

    // Prepares the ListB entry at CurrentIndex and, in play mode, plays it;
    // in play mode missing entries are skipped forwards (backwards after
    // Previous). CurrentIndex must name an entry and no file may be open;
    // with an index outside the playlist nothing happens. The entry's
    // caption shows at once; its details are read off the window's thread,
    // and the rest of the step (its details shown, the file opened, a
    // missing entry passed over) follows when they are back. Meanwhile the
    // transport holds the window busy: clicks, keys and requests wait for
    // the step's end, clock ticks are dropped. Should the playlist change
    // meanwhile so that another entry is current, that entry is prepared
    // instead; a cleared playlist prepares nothing.
    void PlayCurrent();

    // An opened playlist plays on from entry index (which must name an
    // entry): whatever played is stopped and the entry is prepared, with
    // Play/Pause showing Play and Clear on. resume, when it names the
    // entry's file, is where its next open plays on from (ResumeAt).
    void Restart(int index, const SongPoint &resume = {});

    void ComPlayPause_Click();
    // Also what a media client's Stop does, while playing and while paused.
    //
    // Stop, Previous and Next do not wait for a step that opens its file
    // ahead (a stream named by an .asx may take its whole open timeout to
    // answer): while their button is on, the step is dropped at once (its
    // lookup and the device's opening cancelled, its result never applied)
    // and they act. After such a Stop the entry is prepared afresh without
    // playing, so that its details show. Clearing the playlist and closing
    // the window drop any step under way too.
    void comStop_Click();
    // Previous at the first entry, Next at the last and a double-click with
    // nothing selected change nothing at all.
    void comPrev_Click();
    void ComNext_Click();
    void ListB_DblClick();
    // As a double-click on row does, whatever is selected when it runs.
    // Held back by a step, it goes to row's entry wherever that entry has
    // moved by then, and nowhere once it is gone.
    void JumpTo(int row);
    void ComFastB_Click();
    void ComFastF_Click();
    // Playback -> Play Next: the selected entry goes to the end of the
    // queue (once). Playback -> Clear Queue empties it.
    void mPlayNext_Click();
    void mClearQueue_Click();
    // The mouse let go of the slider: the level is sent and shown, and the
    // keyboard focus goes to Play/Pause.
    void RegVolume_MouseUp();
    // The slider moved by keyboard or wheel: the level is sent and shown at
    // once, so the level the user sees is the level playing; the focus stays.
    void RegVolume_Changed();
    // Where the volume slider stands: 0 (loudest) to 20 (silent).
    int volumePlace() const;
    // Puts the slider at place and sends its level, as letting go of the
    // slider there does; the caller sees that the slider is on.
    void setVolumePlace(int place);
    void TimeMusic_Timer();

    // Keeps the device's offer of the file to go on to without a gap in
    // line with what the clock would play next when the playing file ends:
    // the entry below the current one while a file plays, nothing otherwise.
    // Runs after every step of the transport and every change to the
    // playlist; an offer the device refuses (a missing file, another type,
    // a stream) leaves the usual close and open at the file's end.
    void syncNextOffer() { m_offer.sync(); }
    // The progress bar asks for the point seconds into the file: while a
    // file plays it jumps there as Rewind and Forward do (held within 0 and
    // the shorter of the file's two lengths) and the bar and TempOra show
    // where it landed. A paused file stays where it is (the device moves a
    // file only by playing it from a point); with no file open nothing
    // happens.
    void ProgSong_Seek(int seconds);

    // A step is opening its file ahead: Stop, Previous and Next cut into it
    // instead of waiting for it.
    bool openingAhead() const { return std::holds_alternative<OpeningAhead>(m_preparation); }

private:
    // After Shuffle, Repeat or the queue changed: the queue's marks, Previous
    // and Next, and the offer to go on to follow.
    void orderChanged();

    // Held by every step of the transport that may let events run.
    using Step = Scheduler::Hold;

    // While a step holds the window: queues action in the scheduler, to run
    // once the step has ended unless allowed (when given) answers false by
    // then, and returns true. Otherwise does nothing and returns false: the
    // caller acts now.
    bool deferred(std::function<void()> action, std::function<bool()> allowed = {});

    // The entry whose details are being read, and what follows them.
    struct PreparedEntry {
        tunvaro::Entry entry;
        QString folder; // its folder, ending with "/"
        bool chained = false;
        std::function<void()> then; // runs once an entry is prepared or played
    };
    // What becomes of the entry the transport prepares. Idle: nothing is
    // being prepared. Preparing: its details are being read off the
    // window's thread; the step holds the window until they are back.
    // OpeningAhead: as Preparing, and the device opens its file ahead on the
    // same worker with nothing to run after the step, so Stop, Previous and
    // Next drop it instead of waiting (a stream may take its whole open
    // timeout).
    struct Idle { };
    struct Preparing {
        PreparedEntry entry;
        Step step;
    };
    struct OpeningAhead {
        PreparedEntry entry;
        Step step;
    };
    using Preparation = std::variant<Idle, Preparing, OpeningAhead>;

    // chained: the device is already playing the entry (gone on to it by
    // itself); it is shown and the clock follows, nothing is opened. then
    // runs at the end of the step, once the details are back.
    void playCurrent(bool chained = false, std::function<void()> then = {});
    void prepared(const FoundDetails &found);
    // The entry being prepared, leaving the transport Idle; none when Idle.
    std::optional<PreparedEntry> takePreparation();
    // Ends the step under way now: its lookup and the file it opens ahead
    // are cancelled, and whatever comes back is dropped.
    void dropPreparation();
    // Drops the step under way when it opens a file ahead and the command
    // acts (its button is on, its target exists); true when it did.
    bool droppedForCommand(bool acts);
    void stop();
    void restartPrepared(const SongPoint &resume);
    void pause();
    void resume();
    void moveTo(int target, Transition how);
    void applyVolume();
    // Writes row t of the transition table to the window.
    void enter(Transition t);
    TransportView readView() const;
    void writeView(const TransportView &view);
    // The playing file ended, or (chained) the device went on to the entry
    // below by itself: that entry is played (opened anew unless chained), or
    // at the last entry the player finishes. With Stop After This Song
    // checked the entry below is only prepared, as after Stop, and the item
    // is unchecked.
    void goOnAfterTheEnd(bool chained);

    Form1 &m_form;
    DeviceRoutines &m_device;
    DetailsLookup &m_details;
    Scheduler m_scheduler;
    GaplessOffer m_offer;
    QObject m_context;
    // The lookup of the entry being prepared, and what becomes of it.
    WorkLane m_prepareLane;
    Preparation m_preparation;
    // The queue's revision the playlist last showed.
    quint64 m_queueShown = 0;
};

} // namespace tunvaro
