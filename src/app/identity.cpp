/*
 * Gives the Qt application and its desktop entry one shared name.
 */
#include "app/identity.h"

#include <QGuiApplication>

namespace tunvaro {

void identifyApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("tunvaro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tunvaro"));
}

} // namespace tunvaro
