#pragma once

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

} // namespace tunvaro::test
