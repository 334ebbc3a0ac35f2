/*
 * Wraps a path in double quotes with a backslash before each quote or backslash, so a command
 * reads it back as one word.
 */
#include "core/mciquote.h"

namespace tunvaro {

QString quotedArgument(const QString &path)
{
    QString quoted;
    quoted.reserve(path.size() + 2);
    quoted += QLatin1Char('"');
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

} // namespace tunvaro
