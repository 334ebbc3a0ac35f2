/*
 * Hands an address to QDesktopServices and reports whether the desktop accepted it.
 */
#include "ui/desktopopener.h"

#include <QDesktopServices>

namespace tunvaro {

bool DesktopOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace tunvaro
