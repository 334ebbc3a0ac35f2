#pragma once

#include <QStringView>

namespace tunvaro {

// The longest name (one path component) and the longest path this system
// gives a file, in bytes of UTF-8: a longer one cannot name a file here, so
// it is refused before anything looks for it.
constexpr qsizetype MaxNameBytes = 255;
constexpr qsizetype MaxPathBytes = 4096;

// False when path, in UTF-8, is longer than MaxPathBytes, or when any of its
// components (the text between two '/') is longer than MaxNameBytes; true
// otherwise, the empty path included. 255 and 4,096 bytes fit; 256 and
// 4,097 do not. A character outside ASCII counts as its two to four bytes.
bool pathFitsHere(QStringView path);

} // namespace tunvaro
