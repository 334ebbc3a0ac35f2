/*
 * Decides at startup whether this process becomes the player or hands its command-line paths to
 * one already on the session bus. HandOverToRunningPlayer does nothing unless the bus is connected
 * and the player's service name is registered. StartAsThePlayer publishes this session and opens
 * the paths here, or falls back to a hand-over when another start took the name first. Both paths
 * share handOver, which prints the refusals and turns them into the exit code.
 */
#include "desktop/startup.h"

#include "desktop/desktopsession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace tunvaro {

namespace {

void print(const QStringList &lines)
{
    for (const QString &line : lines)
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

// The running player has its own working directory.
QStringList absolute(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out.append(p.isEmpty() ? p : QFileInfo(p).absoluteFilePath());
    return out;
}

int handOver(const QDBusConnection &bus, const QStringList &paths, const QStringList &refused)
{
    QStringList refusedThere;
    QString error;
    if (!DesktopSession::handOver(bus, absolute(paths), &refusedThere, &error)) {
        print(refused);
        print({ QStringLiteral("tunvaro: the running player did not take the files: ") + error });
        // After a failed hand-over only this start's own refusals are known; the exit code is 1
        // whatever they were.
        return 1;
    }
    print(refused + refusedThere);
    // Gives 0 only when neither side refused anything; one refusal here or one from the running
    // player gives 1.
    return refused.isEmpty() && refusedThere.isEmpty() ? 0 : 1;
}

} // namespace

std::optional<int> HandOverToRunningPlayer(const QStringList &paths, const QStringList &refused)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return std::nullopt;
    const auto running = bus.interface()->isServiceRegistered(QLatin1String(DesktopSession::ServiceName));
    // An invalid reply is treated like an unregistered name: this start goes on to be the player.
    if (!running.isValid() || !running.value())
        return std::nullopt;
    return handOver(bus, paths, refused);
}

std::optional<int> StartAsThePlayer(
    DesktopSession &session, const QStringList &paths, const QStringList &refused)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (session.publish(bus) == DesktopSession::Published::AnotherRuns)
        return handOver(bus, paths, refused);
    // Printed once the paths are checked (the arguments already turned away
    // first, as the hand-over prints them).
    session.open(paths, QDir::currentPath(),
        [refused](const OpenOutcome &outcome) { print(refused + outcome.refused); });
    return std::nullopt;
}

} // namespace tunvaro
