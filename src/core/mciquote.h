#pragma once

#include <QString>

namespace tunvaro {

// path in double quotes, with " and \ escaped, so that the device's command
// reader takes it back as exactly one word: a"b\c -> "a\"b\\c". Every path
// the player puts into a command travels this way, so no file name can
// change what the command does.
QString quotedArgument(const QString &path);

} // namespace tunvaro
