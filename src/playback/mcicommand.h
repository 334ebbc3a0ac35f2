#pragma once

#include "core/mcidevice.h"
#include "core/mciquote.h"
#include "playback/mcierror.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command language of the playback device:
//   open "<path>" type MPEGVideo alias <alias> [from <ms>] [to <ms>] [gain <dB>] wait
//   setaudio <alias> volume to <0..1000>
//   play <alias> [from <ms>]
//   pause <alias> | resume <alias> | stop <alias>
//   close <alias> | close all
//   set <alias> time format milliseconds
//   status <alias> length|position|mode
// Words are separated by blanks and keywords ignore letter case. An argument
// in double quotes is one word whatever it holds; inside the quotes \" stands
// for a double quote and \\ for a backslash.
//
// The open's span: "from" and "to" are whole numbers of milliseconds into
// the file, from 0 up, "to" greater than "from"; without "from" the span
// starts at the file's start, without "to" it ends at the file's end. "gain"
// is a number of dB, a sign and a fraction allowed ("-6.5", "3", "+1.25"):
// the track gain a cue sheet gives the span, which Even Loudness plays it
// at in place of the file's own. Without any of them the open is of the
// whole file, as it always was. A word given twice counts as given last.
namespace tunvaro {

enum class MciVerb { Open, SetAudio, Play, Pause, Resume, Stop, Close, Set, Status };
enum class MciStatusItem { Length, Position, Mode };

struct MciCommand {
    MciVerb verb = MciVerb::Close;
    QString alias; // as written; empty for "close all"
    bool all = false; // "close all"
    QString path; // open: the file, unquoted
    qint64 from = -1; // play: the start in milliseconds; -1 when not given
    PlaySpan span; // open: the part of the file to play; the whole file when not given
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
