#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QStringList>

namespace tunvaro {

class DesktopSession;

// org.example.tunvaro.Instance: how a second start hands its files to the
// player that runs already.
class InstanceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.tunvaro.Instance")

public:
    InstanceAdaptor(QObject *object, DesktopSession &session);

public slots:
    // Opens the absolute paths (none: nothing) and raises the window.
    // Replies, once the paths are checked, with the refusal texts of the
    // paths that cannot be opened; with an error when the window closes
    // first. The return value is not used: the reply is sent later.
    QStringList Open(const QStringList &paths, const QDBusMessage &message);

private:
    DesktopSession &m_session;
};

} // namespace tunvaro
