#pragma once

#include <QString>

namespace tunvaro {

// How the player names itself to the desktop: "tunvaro" as the application
// name and the .desktop entry's name (which the window manager and the
// media controls match). No display name is set: Qt would append it to
// every window title, and the windows' titles are exactly those they set
// ("  Tunvaro v 2.0").
void identifyApplication();

} // namespace tunvaro
