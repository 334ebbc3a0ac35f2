#pragma once

#include "core/mcidevice.h"
#include "core/mciquote.h"

#include <QString>

// The sound files of tests/support/fixtures/playback and the open command
// the window sends for a file, for the tests of the real engine.
namespace tunvaro::test {

inline QString fixture(const QString &name)
{
    return QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/") + name;
}

inline QString fixture(const char *name)
{
    return fixture(QString::fromUtf8(name));
}

inline QString openCommand(const QString &path, const QString &alias = QStringLiteral("MP3Play"))
{
    return QStringLiteral("open ") + quotedArgument(path) + QStringLiteral(" type MPEGVideo Alias ") + alias
        + QStringLiteral(" Wait");
}

// The open of a span of path: words ("from 1000 to 2000 gain -6") go between
// the alias and "Wait".
inline QString openSpanCommand(const QString &path, const QString &words)
{
    return QStringLiteral("open ") + quotedArgument(path) + QStringLiteral(" type MPEGVideo Alias MP3Play ")
        + words + QStringLiteral(" Wait");
}

// The reply to "status MP3Play <item>"; empty when it failed.
inline QString statusOf(MciDevice &device, const QString &item)
{
    QString reply;
    device.sendString(QStringLiteral("status MP3Play ") + item, &reply);
    return reply;
}

} // namespace tunvaro::test
