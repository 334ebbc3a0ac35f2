#pragma once

#include "core/transitions.h"
#include "desktop/windowquit.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tunvaro {

class Form1;
class DeviceRoutines;
class Transport;
class OpenRequests;

// The player as desktop shells and media keys see it (MPRIS 2). Every
// request is carried out by the handler of the control it stands for and
// does nothing where the transport's state has that control off; what it
// reports follows that state (CanPlay is Play/Pause being on, and so on).
// Changes are announced with PropertiesChanged when the window announces
// its transport (transportChanged), its playlist or its volume anew, once
// it has finished what it was doing.
class MediaPlayer : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    static constexpr const char *ObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

    MediaPlayer(Form1 &form, Transport &transport, DeviceRoutines &device, OpenRequests &requests,
        QObject *parent = nullptr);

    // A request may open a modal box or dialog (the save on exit, a file the
    // device refuses): called first by each D-Bus method, it answers the
    // caller at once, so that no media client hangs on the player meanwhile.
    void replyNow();

    // Announces changes on bus from now on (the object must be registered
    // there by the caller).
    void announceOn(const QDBusConnection &bus);

    // org.mpris.MediaPlayer2
    void Raise();
    // Ends the player as the window's close does, closing the message boxes
    // and dialogs that would hold it (WindowQuit); a signal to end the
    // process comes here too.
    void Quit();
    // org.mpris.MediaPlayer2.Player
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qint64 offsetUs);
    void SetPosition(const QDBusObjectPath &trackId, qint64 positionUs);
    void OpenUri(const QString &uri);

    QString playbackStatus() const;
    QVariantMap metadata() const;
    double volume() const;
    // Clamped into 0..1; NaN changes nothing. Carried out through the
    // slider's own handler, so the device and lblVol agree.
    void setVolume(double volume);
    qint64 position() const;
    bool canPlay() const;
    bool canPause() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canSeek() const;
    // Playback -> Shuffle, read and set as the menu item.
    bool shuffle() const;
    void setShuffle(bool on);
    // "None", "Track" (Repeat Song) or "Playlist" (Repeat Playlist), read
    // and set as the menu items; any other text changes nothing.
    QString loopStatus() const;
    void setLoopStatus(const QString &status);

    // The track id of the current entry, or NoTrack.
    QDBusObjectPath currentTrackId() const;

    // Runs the change check now (tests; normally a zero timer does).
    void flushChanges();

signals:
    // The position jumped (a seek, Rewind, Forward), in microseconds.
    void Seeked(qint64 positionUs);
    // One interface's properties changed (also sent on the bus).
    void propertiesChanged(const QString &interfaceName, const QVariantMap &changed);

private:
    struct Snapshot {
        QString status;
        QVariantMap metadata;
        double volume = 0;
        bool canPlay = false, canPause = false, canGoNext = false, canGoPrevious = false, canSeek = false;
        bool shuffle = false;
        QString loopStatus;
    };
    Snapshot snapshot() const;
    void changed();
    // Announces what changed unless a step of the transport is under way.
    void flushWhenFree();
    // Runs action now, or when the window's current work has finished; not
    // at all when allowed (when given) answers false, now or by then.
    void press(std::function<bool()> allowed, std::function<void()> action);
    // Stop, Next and Previous: as press, but while the transport opens a
    // file ahead they act at once, cutting into it as the window's buttons
    // do.
    void pressCuttingIn(std::function<bool()> allowed, std::function<void()> action);
    PlaybackStatus status() const;
    std::function<bool()> playPauseOn() const;
    void announceSeek();
    int currentEntry() const;

    Form1 &m_form;
    Transport &m_transport;
    DeviceRoutines &m_device;
    OpenRequests &m_requests;
    WindowQuit m_quit;
    std::optional<QDBusConnection> m_bus;
    Snapshot m_announced;
    bool m_flushPending = false;
};

} // namespace tunvaro
