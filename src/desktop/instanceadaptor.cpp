#include "desktop/instanceadaptor.h"

#include "desktop/desktopsession.h"

#include <QDBusConnection>

namespace tunvaro {

InstanceAdaptor::InstanceAdaptor(QObject *object, DesktopSession &session)
    : QDBusAbstractAdaptor(object)
    , m_session(session)
{
}

QStringList InstanceAdaptor::Open(const QStringList &paths, const QDBusMessage &message)
{
    // The paths are checked off the window's thread; the bus waits for
    // the answer meanwhile, so the second start still prints the refusals.
    message.setDelayedReply(true);
    m_session.openAndRaise(paths, [bus = m_session.bus(), message](const OpenOutcome &outcome) {
        QDBusConnection connection(bus);
        if (outcome.dropped)
            connection.send(message.createErrorReply(
                QDBusError::Failed, QStringLiteral("the window was closed before they were looked at")));
        else
            connection.send(message.createReply(QVariant::fromValue(outcome.refused)));
    });
    return {};
}

} // namespace tunvaro
