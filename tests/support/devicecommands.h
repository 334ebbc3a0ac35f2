#pragma once

#include <QString>

namespace tunvaro::test {

// Device commands the window's tests look for, spelt as DeviceRoutines
// sends them.
inline const QString Mode = QStringLiteral("status MP3Play mode");
inline const QString Length = QStringLiteral("status MP3Play length");
inline const QString Position = QStringLiteral("status MP3Play position");
inline const QString TimeFormat = QStringLiteral("set MP3Play time format milliseconds");
// Followed by a blank and the point in milliseconds.
inline const QString PlayFrom = QStringLiteral("play MP3Play from");

} // namespace tunvaro::test
