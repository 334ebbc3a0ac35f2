#pragma once

#include "desktop/openrequests.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <memory>

namespace tunvaro {

class Form1;
class DeviceRoutines;
class Folders;
class MediaPlayer;
class PlaylistFile;
class Transport;
class WindowDrops;

// Everything that joins the player to the desktop: the open requests from
// outside, drops on the window, and on the session bus the media player
// (MPRIS) and the hand-over from a second start. One player runs at a time:
// the first to take the bus name is it, and a later start hands its files
// over and ends.
class DesktopSession : public QObject {
    Q_OBJECT

public:
    static constexpr const char *ServiceName = "org.mpris.MediaPlayer2.tunvaro";
    static constexpr const char *InstancePath = "/org/example/tunvaro";
    static constexpr const char *InstanceInterface = "org.example.tunvaro.Instance";

    DesktopSession(Form1 &form, Transport &transport, DeviceRoutines &device, Folders &folders,
        PlaylistFile &playlistFile, QObject *parent = nullptr);
    ~DesktopSession() override;

    enum class Published {
        Yes, // this process is the player on that bus now
        AnotherRuns, // the name is taken: hand over and end
        NoBus, // no session bus: play on without the desktop's controls
    };
    // Registers the media player and the hand-over object on bus and takes
    // the name.
    Published publish(QDBusConnection bus);

    // Asks the player that owns the name on bus to open paths (already made
    // absolute) and raise its window; refused gets the refusal texts of the
    // paths it cannot open. False, with a reason in error, when it does not
    // answer.
    static bool handOver(QDBusConnection bus, const QStringList &paths, QStringList *refused, QString *error);

    // Opens paths as the command line gives them (OpenRequests::open).
    void open(const QStringList &paths, const QString &workingDir, OpenRequests::Answer answer);

    MediaPlayer &mediaPlayer() { return *m_mediaPlayer; }
    OpenRequests &requests() { return *m_requests; }

    // The hand-over (org.example.tunvaro.Instance.Open): raises the window
    // at once and opens paths (OpenRequests::open), answering once they are
    // checked.
    void openAndRaise(const QStringList &paths, OpenRequests::Answer answer);

    // The connection the objects are registered on (not connected before
    // publish).
    QDBusConnection bus() const { return QDBusConnection(m_busName); }

    // Waits, at most timeoutMs, until what was sent on that connection (the
    // answers to hand-overs dropped at the close) has reached the bus, which
    // delivers it even once this process is gone. For a process that ends
    // without closing its connection. True when it has, or when there is
    // no connection.
    bool flushBus(int timeoutMs);

private:
    Form1 &m_form;
    std::unique_ptr<OpenRequests> m_requests;
    std::unique_ptr<WindowDrops> m_drops;
    MediaPlayer *m_mediaPlayer = nullptr; // a child: the bus exports it with its adaptors
    QObject *m_instance = nullptr; // the same for the hand-over object
    QString m_busName; // the connection the objects are registered on
};

} // namespace tunvaro
