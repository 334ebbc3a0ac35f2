#include "app/identity.h"

#include "core/resumepoints.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

namespace tunvaro {

void identifyApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("tunvaro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tunvaro"));
}

QString stateFolder()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericStateLocation);
    return stateFolderOf(location, QDir::homePath());
#else
    // Qt has no state location before 6.7: the XDG rule by hand.
    return stateFolderOf(qEnvironmentVariable("XDG_STATE_HOME"), QDir::homePath());
#endif
}

} // namespace tunvaro
