#pragma once

#include <QStringList>

#include <optional>

namespace tunvaro {

class DesktopSession;

// What a start of the program does on the desktop's side. paths are the
// command line's files and folders, refused the texts of arguments already
// turned away (printed on standard error, one a line).
//
// Before any window is built: when a player runs already on the session
// bus, hands paths to it (it opens them and raises its window) and returns
// the exit code of this start: 0, or 1 when something was refused or the
// running player did not answer. nullopt when this start is to be the player.
std::optional<int> HandOverToRunningPlayer(const QStringList &paths, const QStringList &refused);

// Once the window is built: takes the bus name and opens paths in this
// player; refused and the refusals of paths are printed once the paths are
// checked (off the window's thread). When another start took the name in the meantime, hands over to it
// instead and returns its exit code; nullopt when this player runs on.
std::optional<int> StartAsThePlayer(
    DesktopSession &session, const QStringList &paths, const QStringList &refused);

} // namespace tunvaro
