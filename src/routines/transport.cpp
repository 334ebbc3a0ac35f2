#include "routines/transport.h"

#include "core/entries.h"
#include "core/textconv.h"
#include "core/trackdetails.h"
#include "routines/detailslookup.h"
#include "routines/deviceroutines.h"
#include "routines/offthread.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <limits>
#include <type_traits>

namespace tunvaro {

namespace {

// The folder a playlist entry names, ending with "/"; empty when that folder
// is no longer listed.
QString folderOf(const Form1 &form, const Entry &entry)
{
    return form.folders.registry().folderOf(entry);
}

} // namespace

Transport::Transport(Form1 &form, DeviceRoutines &device, DetailsLookup &details)
    : m_form(form)
    , m_device(device)
    , m_details(details)
    , m_offer(form, device)
{
    // Any change to the playlist may change the entry to go on to.
    const EntryListModel *model = &m_form.playlist;
    const auto sync = [this] { syncNextOffer(); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context, sync);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context, sync);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, &m_context, sync);
    QObject::connect(model, &QAbstractItemModel::dataChanged, &m_context, sync);
    QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, sync);
    // Stop After This Song is kept in the state, and takes back or makes
    // the offer to go on.
    QObject::connect(m_form.mStopAfter, &QAction::toggled, &m_context, [this](bool checked) {
        m_form.state.StopAfter = checked;
        syncNextOffer();
    });
    // The order of play: each item changes where Previous and Next go and
    // what is offered to go on to.
    QObject::connect(m_form.mShuffle, &QAction::toggled, &m_context, [this](bool checked) {
        m_form.order.setShuffle(checked, m_form.playlist.count(), m_form.state.CurrentIndex);
        orderChanged();
    });
    // At most one repeat is checked: one checked replaces the other, one
    // unchecked ends its own repeat only.
    const auto repeat = [this](RepeatMode mode) {
        return [this, mode](bool checked) {
            if (checked)
                m_form.order.setRepeat(mode);
            else if (m_form.order.repeat() == mode)
                m_form.order.setRepeat(RepeatMode::None);
            orderChanged();
        };
    };
    QObject::connect(m_form.mRepeatList, &QAction::toggled, &m_context, repeat(RepeatMode::Playlist));
    QObject::connect(m_form.mRepeatSong, &QAction::toggled, &m_context, repeat(RepeatMode::Song));
    QObject::connect(m_form.mPlayNext, &QAction::triggered, &m_context, [this] { mPlayNext_Click(); });
    QObject::connect(m_form.mClearQueue, &QAction::triggered, &m_context, [this] { mClearQueue_Click(); });
    // A cleared playlist prepares nothing: the step under way ends at once
    // instead of waiting for a file it would not use.
    const auto cleared = [this] {
        if (!std::holds_alternative<Idle>(m_preparation) && m_form.playlist.count() == 0)
            dropPreparation();
    };
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context, cleared);
    QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, cleared);
    // Nothing prepared comes back once the window has closed, and nothing
    // held back starts: the device was stopped on the way out.
    QObject::connect(&m_form, &Form1::unloaded, &m_context, [this] {
        dropPreparation();
        m_scheduler.close();
    });
}

Transport::~Transport() = default;

bool Transport::deferred(std::function<void()> action, std::function<bool()> allowed)
{
    return m_scheduler.defer(std::move(action), CancelToken(), std::move(allowed));
}

// --- The order of play ------------------------------------------------------

void Transport::orderChanged()
{
    m_form.playlist.queueChanged();
    m_form.ApplyTransportNeighbours();
    syncNextOffer();
}

void Transport::mPlayNext_Click()
{
    const int selected = m_form.selectedPlaylistEntry();
    if (selected < 0)
        return;
    m_form.order.queue().append({ selected });
    orderChanged();
}

void Transport::mClearQueue_Click()
{
    m_form.order.queue().clear();
    orderChanged();
}

// --- The table's rows written to the window --------------------------------

TransportView Transport::readView() const
{
    const PlayerState &st = m_form.state;
    TransportView v;
    static_cast<TransportControls &>(v) = st.Controls;
    v.playMode = st.PlayMode;
    v.pauseState = st.PauseState;
    v.goingBack = st.GoingBack;
    v.fastWasOn = st.FastWasOn;
    v.elapsedSeconds = st.ElapsedSeconds;
    return v;
}

void Transport::writeView(const TransportView &v)
{
    PlayerState &st = m_form.state;
    st.Controls = v;
    st.PlayMode = v.playMode;
    st.PauseState = v.pauseState;
    st.GoingBack = v.goingBack;
    st.FastWasOn = v.fastWasOn;
    st.ElapsedSeconds = v.elapsedSeconds;
    m_form.drawTransport();
    m_offer.sync();
}

void Transport::enter(Transition t)
{
    writeView(ApplyTransition(t, readView(), m_form.neighbours()));
    // An entry that left the queue by playing no longer shows its place.
    if (const quint64 revision = m_form.order.queue().revision(); revision != m_queueShown) {
        m_queueShown = revision;
        m_form.playlist.queueChanged();
    }
}

// --- Preparing and playing the current entry --------------------------------

void Transport::PlayCurrent()
{
    if (deferred([this] { PlayCurrent(); }))
        return;
    playCurrent();
}

void Transport::playCurrent(bool chained, std::function<void()> then)
{
    const Step step(m_scheduler);
    PlayerState &st = m_form.state;
    const EntryListModel &list = m_form.playlist;
    if (st.CurrentIndex < 0 || st.CurrentIndex >= list.count()) {
        if (then)
            then();
        return;
    }
    m_form.selectPlaylistEntry(st.CurrentIndex);
    PreparedEntry p;
    p.entry = list.at(st.CurrentIndex);
    p.folder = folderOf(m_form, p.entry);
    p.chained = chained;
    p.then = std::move(then);
    // A cue track shows, and is told apart, with its track after the name.
    st.CurrentFile = ShownName(p.entry);
    st.FolderTag = FolderNumberText(p.entry.folder);
    m_form.Origine->setText(p.folder);
    m_form.ShowCurrentFileCaption();
    enter(Transition::Showing);
    st.CurrentPath = p.folder + p.entry.name;
    st.CurrentTrack = p.entry.track;
    st.CurrentSong = SongPathOf(p.folder, p.entry);

    // The details are read off the window's thread. Until they are back the
    // entry shows as it does before its details are known, and the step
    // holds what reaches the transport: a tick is dropped, a click waits.
    const CancelToken token = m_prepareLane.start();
    // In play mode the device opens the file ahead there too, so that the
    // open that follows is quick; the step's token cancels that opening.
    const bool openAhead = st.PlayMode && !chained;
    // A song to play on from where it was left is opened ahead at that point.
    // A track is opened ahead at its start, the point inside it added.
    const qint64 resumeMs = st.ResumeAt.song == st.CurrentSong ? st.ResumeAt.ms : 0;
    const qint64 trackStartMs = p.entry.isTrack() ? p.entry.track->startMs : 0;
    auto lookUp = [&details = m_form.details(), &device = m_form.device(), folder = p.folder, entry = p.entry,
                      openAhead, resumeMs, trackStartMs](const CancelToken &token) {
        FoundDetails found = DetailsLookup::lookupIn(details, folder, entry);
        if (openAhead && !found.missing && !token.cancelled()) {
            const qint64 fromMs = positionFits(resumeMs, found.seconds, 0) ? resumeMs : 0;
            if (fromMs + trackStartMs > 0)
                device.prepareOpenAt(folder + entry.name, trackStartMs + fromMs, token);
            else
                device.prepareOpen(folder + entry.name, token);
        }
        return found;
    };
    if (openAhead && !p.then)
        m_preparation = OpeningAhead { std::move(p), Step(m_scheduler) };
    else
        m_preparation = Preparing { std::move(p), Step(m_scheduler) };
    runOffThread(
        &m_context, token, std::move(lookUp), [this](const FoundDetails &found) { prepared(found); });
}

std::optional<Transport::PreparedEntry> Transport::takePreparation()
{
    std::optional<PreparedEntry> taken;
    std::visit(
        [&taken](auto &state) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(state)>, Idle>)
                taken = std::move(state.entry);
        },
        m_preparation);
    m_preparation = Idle {};
    return taken;
}

void Transport::prepared(const FoundDetails &found)
{
    // The step goes on holding the window past the preparation's end.
    const Step step(m_scheduler);
    std::optional<PreparedEntry> taken = takePreparation();
    if (!taken)
        return;
    PreparedEntry &p = *taken;
    PlayerState &st = m_form.state;
    const EntryListModel &list = m_form.playlist;
    const bool stillCurrent = st.CurrentIndex >= 0 && st.CurrentIndex < list.count()
        && list.at(st.CurrentIndex) == p.entry && folderOf(m_form, p.entry) == p.folder;
    if (!stillCurrent) {
        // The playlist changed meanwhile: the entry that is current now is
        // prepared instead (nothing at all when the playlist was cleared).
        if (st.CurrentIndex < 0 || st.CurrentIndex >= list.count())
            return;
        if (p.chained)
            m_device.CloseAll();
        playCurrent(false, std::move(p.then));
        return;
    }
    m_details.takeCurrent(found);
    m_details.showDetails(found);
    const auto done = [&p] {
        if (p.then)
            p.then();
    };

    if (p.chained) {
        // Already playing: the clock starts for it where the device is.
        m_device.AdoptChainedFile();
        enter(Transition::Started);
        done();
        return;
    }
    if (!st.PlayMode) {
        enter(st.FileMissing ? Transition::Missing : Transition::Prepared);
        done();
        return;
    }
    if (!st.FileMissing) {
        // The clock, volume and rewind rule come from the device routine;
        // an open that fails leaves Stop and Clear on all the same. An
        // open withdraws whatever was offered to go on to.
        m_offer.opened();
        // However it became current, the entry that plays counts as played
        // in the order (and leaves the queue).
        m_form.order.choose(st.CurrentIndex);
        m_device.MP3Play(0, st.CurrentPath, st.CurrentTrack.get());
        enter(Transition::Started);
        done();
        return;
    }
    // A missing entry is passed over, one entry a lookup.
    enter(Transition::Skipped);
    const int next = m_form.order.skip(st.CurrentIndex, list.count(), st.GoingBack);
    if (next < 0) {
        enter(Transition::Missing);
        done();
        return;
    }
    st.CurrentIndex = next;
    playCurrent(false, std::move(p.then));
}

void Transport::dropPreparation()
{
    m_prepareLane.cancel();
    m_preparation = Idle {};
}

bool Transport::droppedForCommand(bool acts)
{
    if (!openingAhead() || !acts)
        return false;
    dropPreparation();
    return true;
}

void Transport::Restart(int index, const SongPoint &resume)
{
    PlayerState &st = m_form.state;
    // Whatever played before is stopped even when the entry is missing: an
    // entry is prepared below, and it is never prepared over an open one.
    comStop_Click();
    st.CurrentIndex = index;
    m_form.selectPlaylistEntry(st.CurrentIndex);
    st.PauseState = PauseMode::NotPaused;
    if (deferred([this, resume] { restartPrepared(resume); }))
        return;
    restartPrepared(resume);
}

void Transport::restartPrepared(const SongPoint &resume)
{
    // Set after the stop above, which noted where the song before it stood.
    m_form.state.ResumeAt = resume;
    m_form.state.StoppedAt = {};
    playCurrent(false, [this] {
        enter(Transition::Restarted);
        m_device.CloseAll();
    });
}

// --- The buttons ------------------------------------------------------------

void Transport::ComPlayPause_Click()
{
    if (deferred([this] { ComPlayPause_Click(); }, [this] { return m_form.state.Controls.playPause; }))
        return;
    if (m_form.state.Controls.showsPause) {
        pause();
    } else if (m_form.state.PauseState == PauseMode::Paused) {
        resume();
    } else {
        enter(Transition::PlayPressed);
        playCurrent();
    }
}

void Transport::pause()
{
    const Step step(m_scheduler);
    enter(Transition::Paused);
    m_device.MP3Pause();
    m_form.ShowCurrentFileCaption();
    m_form.selectPlaylistEntry(m_form.state.CurrentIndex);
}

void Transport::resume()
{
    const Step step(m_scheduler);
    m_device.MP3Resume();
    // The clock goes on from the elapsed time it had at the pause.
    enter(Transition::Resumed);
    m_form.ShowCurrentFileCaption();
    m_form.selectPlaylistEntry(m_form.state.CurrentIndex);
}

void Transport::comStop_Click()
{
    if (droppedForCommand(m_form.state.Controls.stop)) {
        stop();
        // Play mode is off now: the entry's details are read, nothing opens.
        playCurrent();
        return;
    }
    if (deferred([this] { comStop_Click(); }, [this] { return m_form.state.Controls.stop; }))
        return;
    stop();
}

void Transport::stop()
{
    // The current entry, its caption, details, elapsed time and duration
    // stay as they were.
    // Where the song was left, for a reopened playlist to play on from.
    PlayerState &st = m_form.state;
    const qint64 played = m_device.PlayedMs();
    st.StoppedAt = played > 0 ? SongPoint { st.CurrentSong, played } : SongPoint {};
    enter(Transition::Stopped);
    m_device.MP3Stop();
    m_device.CloseAll();
}

void Transport::comPrev_Click()
{
    const int target = m_form.order.previous(m_form.state.CurrentIndex, m_form.playlist.count());
    if (droppedForCommand(m_form.state.Controls.previous && target >= 0)) {
        moveTo(target, Transition::Previous);
        return;
    }
    if (deferred([this] { comPrev_Click(); }, [this] { return m_form.state.Controls.previous; }))
        return;
    moveTo(target, Transition::Previous);
}

void Transport::ComNext_Click()
{
    const int target = m_form.order.next(m_form.state.CurrentIndex, m_form.playlist.count(), false);
    if (droppedForCommand(m_form.state.Controls.next && target >= 0)) {
        moveTo(target, Transition::Next);
        return;
    }
    if (deferred([this] { ComNext_Click(); }, [this] { return m_form.state.Controls.next; }))
        return;
    moveTo(target, Transition::Next);
}

void Transport::ListB_DblClick()
{
    if (deferred([this] { ListB_DblClick(); }))
        return;
    moveTo(JumpTarget(m_form.selectedPlaylistEntry(), m_form.playlist.count()), Transition::Jumped);
}

void Transport::JumpTo(int row)
{
    // A jump held back goes to its entry wherever the entry moves meanwhile,
    // and nowhere once it is gone.
    const QPersistentModelIndex entry(m_form.playlist.index(row));
    if (deferred([this, entry] { JumpTo(entry.isValid() ? entry.row() : -1); }))
        return;
    moveTo(JumpTarget(row, m_form.playlist.count()), Transition::Jumped);
}

// Play mode is left as it is: while on, the new entry starts at once (a
// paused or playing file is closed first); while off it is only prepared.
void Transport::moveTo(int target, Transition how)
{
    if (target < 0)
        return;
    const Step step(m_scheduler);
    // The order goes there too: a step on, a step back, or a row chosen.
    PlayOrder &order = m_form.order;
    const int current = m_form.state.CurrentIndex;
    const int rows = m_form.playlist.count();
    if (how == Transition::Next)
        order.forward(current, rows, false);
    else if (how == Transition::Previous)
        order.back(current, rows);
    else
        order.choose(target);
    m_form.state.CurrentIndex = target;
    enter(how);
    m_device.CloseAll();
    playCurrent();
}

void Transport::ComFastB_Click()
{
    if (deferred([this] { ComFastB_Click(); }, [this] { return m_form.state.Controls.rewind; }))
        return;
    m_device.SeekTo(-20);
}

void Transport::ComFastF_Click()
{
    if (deferred([this] { ComFastF_Click(); }, [this] { return m_form.state.Controls.forward; }))
        return;
    m_device.SeekTo(20);
}

// --- The volume slider ------------------------------------------------------

void Transport::RegVolume_MouseUp()
{
    if (deferred([this] { RegVolume_MouseUp(); }, [this] { return m_form.state.Controls.volume; }))
        return;
    applyVolume();
    // A disabled button takes no focus; the caption follows all the same.
    if (m_form.state.Controls.playPause)
        m_form.ComPlayPause->setFocus();
    m_form.lblVol->setText(VolumeCaption(VolumeLevel(m_form.RegVolume->value())));
}

void Transport::RegVolume_Changed()
{
    if (deferred([this] { RegVolume_Changed(); }, [this] { return m_form.state.Controls.volume; }))
        return;
    applyVolume();
    m_form.lblVol->setText(VolumeCaption(VolumeLevel(m_form.RegVolume->value())));
}

int Transport::volumePlace() const
{
    return m_form.RegVolume->value();
}

void Transport::setVolumePlace(int place)
{
    {
        // The slider's own handler would send the level as it moves.
        const QSignalBlocker quiet(m_form.RegVolume);
        m_form.RegVolume->setValue(place);
    }
    RegVolume_MouseUp();
}

void Transport::applyVolume()
{
    // With no file open the command fails quietly; the level is kept for the
    // next file all the same.
    m_form.state.VolumeText = SpacedNumber(VolumeLevel(m_form.RegVolume->value()));
    m_device.SetVolume();
}

// --- The end of a file -----------------------------------------------------

void Transport::goOnAfterTheEnd(bool chained)
{
    PlayerState &st = m_form.state;
    const EntryListModel &list = m_form.playlist;
    enter(Transition::FileEnded);
    // Stop After This Song acts on this one end, and is used up by it.
    const bool stopAfter = st.StopAfter;
    const int next = m_form.order.next(st.CurrentIndex, list.count(), true);
    const AtFileEnd outcome = FileEndOutcomeTo(next, stopAfter);
    if (stopAfter)
        m_form.mStopAfter->setChecked(false);
    if (outcome != AtFileEnd::Finish)
        m_form.order.forward(st.CurrentIndex, list.count(), true);
    if (outcome == AtFileEnd::PrepareNext) {
        // As after Stop, with the entry below current and prepared: a file
        // the device went on to by itself is stopped there.
        stop();
        st.CurrentIndex = next;
        st.ListedSeconds = 0;
        playCurrent();
        return;
    }
    if (outcome == AtFileEnd::PlayNext) {
        st.CurrentIndex = next;
        if (!chained)
            m_device.CloseAll();
        st.ListedSeconds = 0;
        playCurrent(chained);
        return;
    }
    // The entry that ended stays current, with its caption and details
    // (the last one, straight down).
    if (st.CurrentIndex < 0 || st.CurrentIndex >= list.count())
        st.CurrentIndex = qMax(0, list.count() - 1);
    enter(Transition::Finished);
    m_device.CloseAll();
}

// --- The clock --------------------------------------------------------------

void Transport::TimeMusic_Timer()
{
    // A tick that comes while the transport is half-way through a step
    // would act on it half-done; the next tick comes half a second later.
    if (stepUnderWay())
        return;
    const Step step(m_scheduler);
    PlayerState &st = m_form.state;

    if (st.FileMissing) {
        st.Controls.clock = false;
        m_form.drawTransport();
        return;
    }
    m_form.ShowPlaylistCount();
    const ClockReading r = ClockTick(st.ElapsedSeconds, st.ListedSeconds);
    st.ElapsedSeconds = r.elapsedSeconds;
    st.ListedSeconds = r.listedSeconds;
    st.Controls.elapsedCaption = r.caption;
    st.Controls.progressMaximum = r.barMaximum;
    st.Controls.progress = r.elapsedWhole;
    m_form.ApplyTransportNeighbours();

    // The device went on to the next file by itself, without a gap.
    switch (m_offer.look()) {
    case GaplessOffer::WentOn::No: break;
    case GaplessOffer::WentOn::AsOffered: goOnAfterTheEnd(true); return;
    case GaplessOffer::WentOn::Elsewhere: goOnAfterTheEnd(false); return;
    }
    // The device has no other way of telling that a file has ended.
    if (m_device.IsPlaying())
        return;
    goOnAfterTheEnd(false);
}

// --- Seeking on the progress bar --------------------------------------------

void Transport::ProgSong_Seek(int seconds)
{
    // Whether a file plays is looked at when the request runs, after any
    // step of the transport that held it back.
    if (deferred([this, seconds] { ProgSong_Seek(seconds); }))
        return;
    PlayerState &st = m_form.state;
    const bool playing = st.Controls.showsPause && st.Controls.clock && st.PauseState != PauseMode::Paused;
    if (!playing)
        return;
    const qint64 delta = qint64(seconds) - m_device.GetPositionInSec();
    // SeekTo keeps the target within the file, so a step past the range of
    // int goes to the start or the end all the same.
    constexpr qint64 furthest = std::numeric_limits<int>::max();
    m_device.SeekTo(static_cast<int>(qBound(-furthest, delta, furthest)));
    const ClockReading r = ClockAt(st.ElapsedSeconds, st.ListedSeconds);
    st.Controls.elapsedCaption = r.caption;
    st.Controls.progressMaximum = r.barMaximum;
    st.Controls.progress = r.elapsedWhole;
    m_form.drawTransport();
}

} // namespace tunvaro
