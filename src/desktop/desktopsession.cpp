#include "desktop/desktopsession.h"

#include "desktop/instanceadaptor.h"
#include "desktop/mediaplayer.h"
#include "desktop/mprisadaptors.h"
#include "desktop/openrequests.h"
#include "desktop/windowdrops.h"
#include "routines/transport.h"
#include "ui/form1.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>

namespace tunvaro {

namespace {

// A player that does not answer a hand-over within this time is taken as
// hung; the second start then says so and ends.
constexpr int HandOverTimeoutMs = 10000;

} // namespace

DesktopSession::DesktopSession(Form1 &form, Transport &transport, DeviceRoutines &device, Folders &folders,
    PlaylistFile &playlistFile, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_requests(std::make_unique<OpenRequests>(form, folders, playlistFile, transport.scheduler()))
    , m_drops(std::make_unique<WindowDrops>(form, *m_requests))
{
    m_mediaPlayer = new MediaPlayer(form, transport, device, *m_requests, this);
    new MprisRootAdaptor(m_mediaPlayer);
    new MprisPlayerAdaptor(m_mediaPlayer);
    m_instance = new QObject(this);
    new InstanceAdaptor(m_instance, *this);
}

DesktopSession::~DesktopSession()
{
    if (!m_busName.isEmpty()) {
        QDBusConnection bus(m_busName);
        bus.unregisterObject(QLatin1String(MediaPlayer::ObjectPath));
        bus.unregisterObject(QLatin1String(InstancePath));
        bus.unregisterService(QLatin1String(ServiceName));
    }
}

DesktopSession::Published DesktopSession::publish(QDBusConnection bus)
{
    if (!bus.isConnected())
        return Published::NoBus;
    if (!bus.registerObject(QLatin1String(MediaPlayer::ObjectPath), m_mediaPlayer)
        || !bus.registerObject(QLatin1String(InstancePath), m_instance)) {
        bus.unregisterObject(QLatin1String(MediaPlayer::ObjectPath));
        return Published::NoBus;
    }
    // The objects answer before the name is taken, so a second start that
    // sees the name always finds them.
    if (!bus.registerService(QLatin1String(ServiceName))) {
        bus.unregisterObject(QLatin1String(MediaPlayer::ObjectPath));
        bus.unregisterObject(QLatin1String(InstancePath));
        const auto owner = bus.interface()->isServiceRegistered(QLatin1String(ServiceName));
        return owner.isValid() && owner.value() ? Published::AnotherRuns : Published::NoBus;
    }
    m_busName = bus.name();
    m_mediaPlayer->announceOn(bus);
    return Published::Yes;
}

bool DesktopSession::handOver(
    QDBusConnection bus, const QStringList &paths, QStringList *refused, QString *error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(ServiceName),
        QLatin1String(InstancePath), QLatin1String(InstanceInterface), QStringLiteral("Open"));
    call << paths;
    const QDBusReply<QStringList> reply = bus.call(call, QDBus::Block, HandOverTimeoutMs);
    if (!reply.isValid()) {
        if (error)
            *error = reply.error().message();
        return false;
    }
    if (refused)
        *refused = reply.value();
    return true;
}

bool DesktopSession::flushBus(int timeoutMs)
{
    if (m_busName.isEmpty())
        return true;
    // The bus reads a connection's messages in the order they were sent, so
    // once it answers a ping it holds everything sent before.
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"),
        QStringLiteral("Ping"));
    return bus().call(ping, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

void DesktopSession::open(const QStringList &paths, const QString &workingDir, OpenRequests::Answer answer)
{
    m_requests->open(paths, workingDir, std::move(answer));
}

void DesktopSession::openAndRaise(const QStringList &paths, OpenRequests::Answer answer)
{
    // The window comes forward before the paths are checked: a check that
    // takes long still shows the user the hand-over arrived.
    m_mediaPlayer->Raise();
    m_requests->open(paths, QDir::rootPath(), std::move(answer));
}

} // namespace tunvaro
