#include "desktop/mediaplayer.h"

#include "core/entries.h"
#include "core/textconv.h"
#include "core/trackdetails.h"
#include "desktop/openrequests.h"
#include "routines/deviceroutines.h"
#include "routines/transport.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>

#include <cmath>
#include <limits>

namespace tunvaro {

namespace {

const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString TrackIdPrefix = QStringLiteral("/org/example/tunvaro/entry/");
constexpr qint64 MicrosPerSecond = 1000000;

// Whole seconds of a microsecond offset from a client, halves to even and
// kept within the range of int (RoundHalfEven clamps); SeekTo keeps the
// target within the file, so a huge offset simply goes to its end or start.
int secondsOf(qint64 micros)
{
    return RoundHalfEven(static_cast<double>(micros) / MicrosPerSecond);
}

} // namespace

MediaPlayer::MediaPlayer(
    Form1 &form, Transport &transport, DeviceRoutines &device, OpenRequests &requests, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_transport(transport)
    , m_device(device)
    , m_requests(requests)
    , m_quit(form, transport.scheduler())
{
    connect(&m_form, &Form1::transportChanged, this, &MediaPlayer::changed);
    connect(&m_form, &Form1::ListBSelected, this, &MediaPlayer::changed);
    connect(&m_form, &Form1::volumeMoved, this, &MediaPlayer::changed);
    for (QAbstractItemModel *model :
        std::initializer_list<QAbstractItemModel *> { &m_form.playlist, &m_form.folders }) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &MediaPlayer::changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &MediaPlayer::changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, &MediaPlayer::changed);
        connect(model, &QAbstractItemModel::modelReset, this, &MediaPlayer::changed);
        connect(model, &QAbstractItemModel::dataChanged, this, &MediaPlayer::changed);
    }
    for (QAction *item : { m_form.mShuffle, m_form.mRepeatList, m_form.mRepeatSong })
        connect(item, &QAction::toggled, this, &MediaPlayer::changed);
    // Rewind and Forward move the position; their handlers run first.
    connect(m_form.ComFastB, &QPushButton::clicked, this, &MediaPlayer::announceSeek);
    connect(m_form.ComFastF, &QPushButton::clicked, this, &MediaPlayer::announceSeek);
    // A change seen during a step of the transport is announced once the
    // step has ended.
    connect(&m_transport.scheduler(), &Scheduler::idle, this, &MediaPlayer::flushWhenFree);
}

void MediaPlayer::announceOn(const QDBusConnection &bus)
{
    m_bus = bus;
    m_announced = snapshot();
}

// --- requests -------------------------------------------------------------

void MediaPlayer::replyNow()
{
    if (!calledFromDBus())
        return;
    setDelayedReply(true);
    connection().send(message().createReply());
}

void MediaPlayer::press(std::function<bool()> allowed, std::function<void()> action)
{
    m_transport.scheduler().run(std::move(action), CancelToken(), std::move(allowed));
}

void MediaPlayer::pressCuttingIn(std::function<bool()> allowed, std::function<void()> action)
{
    // The transport's own handler drops a file being opened ahead and acts
    // at once, as the window's button does; otherwise the request waits.
    if (m_transport.openingAhead() && allowed()) {
        action();
        return;
    }
    press(std::move(allowed), std::move(action));
}

void MediaPlayer::Raise()
{
    if (m_form.isMinimized())
        m_form.showNormal();
    m_form.show();
    m_form.raise();
    m_form.activateWindow();
}

void MediaPlayer::Quit()
{
    // The window's own close, so the shutdown and its save run as usual.
    m_quit.quit();
}

void MediaPlayer::PlayPause()
{
    press(playPauseOn(), [this] { m_transport.ComPlayPause_Click(); });
}

void MediaPlayer::Play()
{
    press(playPauseOn(), [this] {
        if (status() != PlaybackStatus::Playing)
            m_transport.ComPlayPause_Click();
    });
}

void MediaPlayer::Pause()
{
    press(playPauseOn(), [this] {
        if (status() == PlaybackStatus::Playing)
            m_transport.ComPlayPause_Click();
    });
}

void MediaPlayer::Stop()
{
    // Stop stops, also while paused: the file is closed and the entry stays
    // prepared, as the window's Stop leaves it while playing (the window's
    // own Stop is off while paused).
    pressCuttingIn([this] { return m_form.state.Controls.stop || status() == PlaybackStatus::Paused; },
        [this] { m_transport.comStop_Click(); });
}

void MediaPlayer::Next()
{
    pressCuttingIn([this] { return m_form.state.Controls.next; }, [this] { m_transport.ComNext_Click(); });
}

void MediaPlayer::Previous()
{
    pressCuttingIn(
        [this] { return m_form.state.Controls.previous; }, [this] { m_transport.comPrev_Click(); });
}

void MediaPlayer::Seek(qint64 offsetUs)
{
    const int delta = secondsOf(offsetUs);
    if (delta == 0)
        return;
    const auto allowed = delta > 0 ? std::function<bool()>([this] { return m_form.state.Controls.forward; })
                                   : std::function<bool()>([this] { return m_form.state.Controls.rewind; });
    press(allowed, [this, delta] {
        m_device.SeekTo(delta);
        announceSeek();
    });
}

void MediaPlayer::SetPosition(const QDBusObjectPath &trackId, qint64 positionUs)
{
    // Only for the entry that is current, and only within its length.
    if (currentEntry() < 0 || trackId != currentTrackId() || positionUs < 0)
        return;
    const PlayerState &st = m_form.state;
    const qint64 length = st.DeviceSeconds > 0 ? st.DeviceSeconds : st.ListedSeconds;
    if (positionUs > length * MicrosPerSecond)
        return;
    const qint64 target = RoundHalfEven(static_cast<double>(positionUs) / MicrosPerSecond);
    press([this] { return canSeek(); },
        [this, target] {
            const qint64 delta = target - m_device.GetPositionInSec();
            if (delta == 0)
                return;
            m_device.SeekTo(static_cast<int>(std::clamp<qint64>(
                delta, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max())));
            announceSeek();
        });
}

void MediaPlayer::OpenUri(const QString &uri)
{
    // As a drop: a file of another computer is refused, other schemes are
    // left alone.
    m_requests.openUrls({ QUrl(uri) }, 1);
}

void MediaPlayer::setVolume(double volume)
{
    if (std::isnan(volume))
        return;
    const int value = 20 - qRound(std::clamp(volume, 0.0, 1.0) * 20);
    if (value == m_transport.volumePlace())
        return;
    press([this] { return m_form.state.Controls.volume; },
        [this, value] {
            m_transport.setVolumePlace(value);
            changed();
        });
}

// --- what the player reports ------------------------------------------------

int MediaPlayer::currentEntry() const
{
    const int index = m_form.state.CurrentIndex;
    return index >= 0 && index < m_form.playlist.count() ? index : -1;
}

QDBusObjectPath MediaPlayer::currentTrackId() const
{
    const int index = currentEntry();
    return QDBusObjectPath(index < 0 ? QLatin1String(NoTrack) : TrackIdPrefix + QString::number(index));
}

PlaybackStatus MediaPlayer::status() const
{
    return PlaybackStatusOf(m_form.state.Controls, m_form.state.PauseState);
}

std::function<bool()> MediaPlayer::playPauseOn() const
{
    return [this] { return m_form.state.Controls.playPause; };
}

QString MediaPlayer::playbackStatus() const
{
    switch (status()) {
    case PlaybackStatus::Playing: return QStringLiteral("Playing");
    case PlaybackStatus::Paused: return QStringLiteral("Paused");
    case PlaybackStatus::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MediaPlayer::metadata() const
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(currentTrackId()));
    const int index = currentEntry();
    if (index < 0)
        return map;
    const Entry &entry = m_form.playlist.at(index);
    const QString &name = entry.name;
    const QString folder = m_form.folders.registry().folderOf(entry);
    // A cue track is known by its title, and by its album when the sheet
    // names one.
    const bool titled = entry.isTrack() && !entry.track->title.isEmpty();
    map.insert(QStringLiteral("xesam:title"), titled ? entry.track->title : ShownName(entry));
    if (entry.isTrack())
        map.insert(QStringLiteral("xesam:trackNumber"), entry.track->number);
    if (folder.isEmpty())
        return map;
    map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(folder + name).toString(QUrl::FullyEncoded));
    // What the player found when it prepared the entry: the disk is not
    // asked again from here.
    const PlayerState &st = m_form.state;
    if (SongPathOf(folder, entry) != st.CurrentSong || st.FileMissing)
        return map;
    if (!st.CurrentArtist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList { st.CurrentArtist });
    if (st.CurrentSeconds > 0)
        map.insert(QStringLiteral("mpris:length"), qint64(st.CurrentSeconds) * MicrosPerSecond);
    return map;
}

double MediaPlayer::volume() const
{
    return (20 - m_transport.volumePlace()) / 20.0;
}

qint64 MediaPlayer::position() const
{
    if (status() == PlaybackStatus::Stopped)
        return 0;
    return qint64(m_device.GetPositionInSec()) * MicrosPerSecond;
}

bool MediaPlayer::canPlay() const
{
    return m_form.state.Controls.playPause;
}

bool MediaPlayer::canPause() const
{
    return m_form.state.Controls.playPause;
}

bool MediaPlayer::canGoNext() const
{
    return m_form.state.Controls.next;
}

bool MediaPlayer::canGoPrevious() const
{
    return m_form.state.Controls.previous;
}

bool MediaPlayer::canSeek() const
{
    return m_form.state.Controls.rewind || m_form.state.Controls.forward;
}

bool MediaPlayer::shuffle() const
{
    return m_form.order.shuffle();
}

void MediaPlayer::setShuffle(bool on)
{
    m_form.mShuffle->setChecked(on);
}

QString MediaPlayer::loopStatus() const
{
    switch (m_form.order.repeat()) {
    case RepeatMode::Song: return QStringLiteral("Track");
    case RepeatMode::Playlist: return QStringLiteral("Playlist");
    case RepeatMode::None: break;
    }
    return QStringLiteral("None");
}

void MediaPlayer::setLoopStatus(const QString &status)
{
    if (status == QLatin1String("Track")) {
        m_form.mRepeatSong->setChecked(true);
    } else if (status == QLatin1String("Playlist")) {
        m_form.mRepeatList->setChecked(true);
    } else if (status == QLatin1String("None")) {
        m_form.mRepeatSong->setChecked(false);
        m_form.mRepeatList->setChecked(false);
    }
}

// --- announcing changes -----------------------------------------------------

MediaPlayer::Snapshot MediaPlayer::snapshot() const
{
    Snapshot s;
    s.status = playbackStatus();
    s.metadata = metadata();
    s.volume = volume();
    s.canPlay = canPlay();
    s.canPause = canPause();
    s.canGoNext = canGoNext();
    s.canGoPrevious = canGoPrevious();
    s.canSeek = canSeek();
    s.shuffle = shuffle();
    s.loopStatus = loopStatus();
    return s;
}

void MediaPlayer::changed()
{
    if (!m_bus || m_flushPending)
        return;
    // Once the handler that changed something has finished: one
    // announcement for all it changed.
    m_flushPending = true;
    QMetaObject::invokeMethod(this, &MediaPlayer::flushWhenFree, Qt::QueuedConnection);
}

void MediaPlayer::flushWhenFree()
{
    // Half-done work (an entry being prepared) is not announced: the
    // scheduler's idle() brings the flush back once the step has ended.
    if (!m_flushPending || m_transport.stepUnderWay())
        return;
    m_flushPending = false;
    flushChanges();
}

void MediaPlayer::flushChanges()
{
    if (!m_bus)
        return;
    const Snapshot now = snapshot();
    QVariantMap changedProperties;
    auto note = [&](const char *name, const QVariant &before, const QVariant &after) {
        if (before != after)
            changedProperties.insert(QLatin1String(name), after);
    };
    note("PlaybackStatus", m_announced.status, now.status);
    note("Metadata", m_announced.metadata, now.metadata);
    note("Volume", m_announced.volume, now.volume);
    note("CanPlay", m_announced.canPlay, now.canPlay);
    note("CanPause", m_announced.canPause, now.canPause);
    note("CanGoNext", m_announced.canGoNext, now.canGoNext);
    note("CanGoPrevious", m_announced.canGoPrevious, now.canGoPrevious);
    note("CanSeek", m_announced.canSeek, now.canSeek);
    note("Shuffle", m_announced.shuffle, now.shuffle);
    note("LoopStatus", m_announced.loopStatus, now.loopStatus);
    m_announced = now;
    if (changedProperties.isEmpty())
        return;
    emit propertiesChanged(PlayerInterface, changedProperties);
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(ObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << changedProperties << QStringList();
    m_bus->send(signal);
}

void MediaPlayer::announceSeek()
{
    if (m_bus)
        emit Seeked(position());
}

} // namespace tunvaro
