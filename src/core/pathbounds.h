#pragma once

#include <QStringView>
#include <QtGlobal>

// What can be a file here at all. Linux refuses a name (one component of a
// path) longer than 255 bytes and a path longer than 4,096 bytes, so an
// entry that names one cannot be played: readers leave it out and count it
// instead of carrying a text that long through the window.
namespace tunvaro {

inline constexpr qsizetype MaxNameBytes = 255;
inline constexpr qsizetype MaxPathBytes = 4096;
// No playlist or hand-over takes more entries than this; what lies past it
// is left out and counted.
inline constexpr qsizetype MaxPlaylistEntries = 1000000;

// False when any component of path (between slashes) is longer than
// MaxNameBytes or the whole path longer than MaxPathBytes, both counted in
// UTF-8 bytes; exactly at a bound is allowed. An empty path fits.
bool pathFitsHere(QStringView path);

} // namespace tunvaro
