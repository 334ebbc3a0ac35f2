#pragma once

#include <QString>
#include <QStringList>

namespace tunvaro::test {

// Device commands the window's tests look for, spelt as DeviceRoutines
// sends them.
inline const QString Mode = QStringLiteral("status MP3Play mode");
inline const QString Length = QStringLiteral("status MP3Play length");
inline const QString Position = QStringLiteral("status MP3Play position");
inline const QString TimeFormat = QStringLiteral("set MP3Play time format milliseconds");
// Followed by a blank and the point in milliseconds.
inline const QString PlayFrom = QStringLiteral("play MP3Play from");

// The play commands among commands, in order.
inline QStringList playCommands(const QStringList &commands)
{
    QStringList out;
    for (const QString &c : commands) {
        if (c.startsWith(QLatin1String("play ")))
            out.append(c);
    }
    return out;
}

} // namespace tunvaro::test
