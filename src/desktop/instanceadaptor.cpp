#include "desktop/instanceadaptor.h"

#include "desktop/desktopsession.h"

namespace tunvaro {

InstanceAdaptor::InstanceAdaptor(QObject *object, DesktopSession &session)
    : QDBusAbstractAdaptor(object)
    , m_session(session)
{
}

QStringList InstanceAdaptor::Open(const QStringList &paths)
{
    return m_session.openAndRaise(paths);
}

} // namespace tunvaro
