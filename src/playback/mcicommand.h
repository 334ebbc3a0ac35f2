#pragma once

#include "core/mciquote.h"
#include "playback/mcierror.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command language of the playback device:
//   open "<path>" type MPEGVideo alias <alias> wait
//   setaudio <alias> volume to <0..1000>
//   play <alias> [from <ms>]
//   pause <alias> | resume <alias> | stop <alias>
//   close <alias> | close all
//   set <alias> time format milliseconds
//   status <alias> length|position|mode
// Words are separated by blanks and keywords ignore letter case. An argument
// in double quotes is one word whatever it holds; inside the quotes \" stands
// for a double quote and \\ for a backslash.
namespace tunvaro {

enum class MciVerb { Open, SetAudio, Play, Pause, Resume, Stop, Close, Set, Status };
enum class MciStatusItem { Length, Position, Mode };

struct MciCommand {
    MciVerb verb = MciVerb::Close;
    QString alias; // as written; empty for "close all"
    bool all = false; // "close all"
    QString path; // open: the file, unquoted
    qint64 from = -1; // play: the start in milliseconds; -1 when not given
    int volume = 0; // setaudio: 0 (silent) to 1000 (full)
    MciStatusItem item = MciStatusItem::Mode;
};

struct MciParseResult {
    MciError error = MciError::None;
    QString detail; // the offending word, for the error text
    MciCommand command; // meaningful only when error is None
};

// Splits a command into words. nullopt when a quoted word has no closing
// quote or its closing quote is followed by something other than a blank.
// A backslash in a quoted word that escapes neither " nor \ stays as it is.
std::optional<QStringList> splitMciWords(const QString &text);

// Reads one command; never fails silently: anything it does not understand
// gives an error code.
MciParseResult parseMciCommand(const QString &text);

} // namespace tunvaro
