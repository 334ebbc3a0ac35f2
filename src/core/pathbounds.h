#pragma once

#include <QStringView>

// What a name from outside (a hand-over, a folder scan, a playlist) may be
// at most before it cannot stand for a file on this system.
namespace tunvaro {

// The longest name of one path component (NAME_MAX) and the longest whole
// path (PATH_MAX) that the system opens, in UTF-8 bytes.
inline constexpr qsizetype MaxNameBytes = 255;
inline constexpr qsizetype MaxPathBytes = 4096;

// The most entries one playlist or one hand-over takes; what lies past it
// is left out and counted.
inline constexpr qsizetype MaxPlaylistEntries = 1000000;

// False when a component of path (the text between two "/") is longer than
// MaxNameBytes or the whole path longer than MaxPathBytes, both counted in
// UTF-8: 255 and 4,096 bytes fit, 256 and 4,097 do not. "é" counts two
// bytes, so 128 of them (128 characters) are already too long for a name.
// A lone surrogate counts as the three bytes of the character that
// replaces it.
bool pathFitsHere(QStringView path);

} // namespace tunvaro
