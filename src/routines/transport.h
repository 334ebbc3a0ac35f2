#pragma once

#include "core/entries.h"
#include "core/transitions.h"
#include "core/worklane.h"
#include "ui/form1.h"

#include <QObject>

#include <functional>
#include <memory>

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
// A step of the transport holds the window busy: should a message box it
// shows (an open the device refuses) let events run, a clock tick that comes
// then is dropped (the next one comes half a second later), and a click on a
// transport control or a call from another handler waits until the step is
// done. A tick that comes while other work holds the window busy waits too,
// and still counts unless a file was started or stopped meanwhile.
class Transport {
public:
    Transport(Form1 &form, DeviceRoutines &device, DetailsLookup &details);
    ~Transport();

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
    // Play/Pause showing Play and Clear on.
    void Restart(int index);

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
    void ComFastB_Click();
    void ComFastF_Click();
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
    void syncNextOffer();
    // The progress bar asks for the point seconds into the file: while a
    // file plays it jumps there as Rewind and Forward do (held within 0 and
    // the shorter of the file's two lengths) and the bar and TempOra show
    // where it landed. A paused file stays where it is (the device moves a
    // file only by playing it from a point); with no file open nothing
    // happens.
    void ProgSong_Seek(int seconds);

private:
    // Held by every step of the transport that may let events run.
    class Step {
    public:
        explicit Step(Transport &transport);
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        Transport &m_transport;
        Form1::Busy m_busy;
    };

    // Runs action now, or later when the window is busy (see above), unless
    // allowed (when given) answers false by then.
    bool deferred(std::function<bool()> allowed, std::function<void()> action);
    // An entry whose details are being read.
    struct Preparing {
        Entry entry;
        QString folder; // its folder, ending with "/"
        bool chained = false;
        std::function<void()> then; // runs once an entry is prepared or played
    };
    // chained: the device is already playing the entry (gone on to it by
    // itself); it is shown and the clock follows, nothing is opened. then
    // runs at the end of the step, once the details are back.
    void playCurrent(bool chained = false, std::function<void()> then = {});
    void prepared(Preparing p, const FoundDetails &found);
    // Ends the step under way now: its lookup and the file it opens ahead
    // are cancelled, and whatever comes back is dropped.
    void dropPreparation();

public:
    // A step is opening its file ahead: Stop, Previous and Next cut into it
    // instead of waiting for it.
    bool openingAhead() const { return m_preparing && m_openingAhead; }

private:
    // Drops the step under way when it opens a file ahead and the command
    // acts (its button is on, its target exists); true when it did.
    bool droppedForCommand(bool acts);
    void stop();
    void restartPrepared();
    void pause();
    void resume();
    void moveTo(int target, Transition how);
    void applyVolume();
    // Writes row t of the transition table to the window.
    void enter(Transition t);
    TransportView readView() const;
    void writeView(const TransportView &view);
    int send(const QString &command);

    Form1 &m_form;
    DeviceRoutines &m_device;
    DetailsLookup &m_details;
    // The clock found that the device went on to the offered file.
    void moveOnWithoutGap();
    // The playing file ended, or (chained) the device went on to the entry
    // below by itself: that entry is played (opened anew unless chained), or
    // at the last entry the player finishes.
    void goOnAfterTheEnd(bool chained);

    int m_transitions = 0; // steps of the transport in progress
    // The offer that stands with the device: the entry and its path, and
    // whether the device has committed to it (too late to change).
    int m_offeredIndex = -1;
    QString m_offeredPath;
    int m_chainsSeen = 0; // the device's chained count at the last look
    QObject m_context;
    // Changes whenever a file is started or the clock stops, so that a tick
    // held back meanwhile knows it belongs to a file that is gone.
    quint64 m_generation = 0;
    // The lookup of the entry being prepared, and the step it holds open;
    // whether that step has the device open the file ahead (and nothing
    // runs after it: no continuation was given).
    WorkLane m_prepareLane;
    std::unique_ptr<Step> m_preparing;
    bool m_openingAhead = false;
};

} // namespace tunvaro
