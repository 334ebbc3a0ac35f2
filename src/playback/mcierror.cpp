/*
 * Turns a result code of the playback device into the sentence shown for it. mciErrorText casts
 * the integer to MciError and switches over the enumerators. Codes whose text has room for a
 * detail pass it through withDetail. AliasNotOpen and AliasInUse instead build their own wording
 * around the alias. The remaining codes ignore detail, and an integer that is no enumerator falls
 * out of the switch to a generic text carrying the number.
 */
#include "playback/mcierror.h"

namespace tunvaro {

namespace {

// Appends " (detail)" when there is a detail.
QString withDetail(const QString &text, const QString &detail)
{
    // For text "A" and detail "b" this gives "A (b)". An empty detail returns text unchanged, so
    // no empty parentheses ever appear.
    return detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')');
}

} // namespace

QString mciErrorText(int code, const QString &detail)
{
    // The cast accepts any int, and every case returns, so only a code matching no enumerator
    // reaches the last return. Having no default label lets compilers warn when MciError gains an
    // enumerator without a case here.
    switch (static_cast<MciError>(code)) {
    // Success has no text: an empty string, whatever detail holds.
    case MciError::None: return QString();
    case MciError::UnknownCommand: return withDetail(QStringLiteral("The command is not recognised"), detail);
    case MciError::UnknownKeyword:
        return withDetail(
            QStringLiteral("The command contains a word the device does not understand"), detail);
    // This code and the others returning a bare literal drop detail even when the caller gives
    // one.
    case MciError::MissingParameter: return QStringLiteral("The command is missing a parameter");
    case MciError::BadQuoting:
        return QStringLiteral("A quoted argument has no closing quote or runs into other text");
    case MciError::BadNumber:
        return withDetail(
            QStringLiteral("A number in the command is not a whole number of 0 or more"), detail);
    case MciError::VolumeOutOfRange: return QStringLiteral("The volume must be from 0 to 1000");
    case MciError::UnsupportedDeviceType:
        return withDetail(QStringLiteral("The device type is not supported; use MPEGVideo"), detail);
    case MciError::UnsupportedTimeFormat:
        return withDetail(QStringLiteral("The time format is not supported; use milliseconds"), detail);
    case MciError::AliasRequired: return QStringLiteral("The open command needs an alias");
    case MciError::AliasNotOpen:
        // Here detail is the alias and follows the wording directly, without parentheses: detail
        // "song" gives "No file is open under the alias song".
        return detail.isEmpty() ? QStringLiteral("No file is open under this alias")
                                : QStringLiteral("No file is open under the alias ") + detail;
    case MciError::AliasInUse:
        return detail.isEmpty()
            ? QStringLiteral("The alias is already in use")
            : QStringLiteral("The alias ") + detail + QStringLiteral(" is already in use");
    case MciError::FileNotFound: return QStringLiteral("The file does not exist");
    case MciError::FileNotReadable: return QStringLiteral("The file cannot be read");
    case MciError::EmptyFile: return QStringLiteral("The file could not be opened: it is empty");
    case MciError::NoDecoder:
        return withDetail(QStringLiteral("The file could not be opened: no decoder for this format"), detail);
    case MciError::NotDecodable:
        return QStringLiteral("The file could not be opened: it is damaged or not a sound file");
    case MciError::NoSoundfont: return QStringLiteral("No soundfont for MIDI playback was found");
    case MciError::NoPlayableAsxEntry:
        return withDetail(QStringLiteral("The .asx playlist has no entry that can be played"), detail);
    case MciError::OpenTimedOut:
        return QStringLiteral("The file could not be opened: the sound system did not answer in time");
    case MciError::SoundSystemUnavailable:
        return QStringLiteral("The sound system (GStreamer) could not be started");
    case MciError::DeviceFailure:
        return withDetail(QStringLiteral("The sound system reported an error"), detail);
    case MciError::NotARegularFile:
        return QStringLiteral(
            "The file could not be opened: it is a named pipe, a device or a socket, not a sound file");
    case MciError::OpenCancelled:
        return QStringLiteral("The file was not opened: its opening was called off");
    case MciError::BadGain:
        return withDetail(QStringLiteral("The gain is not a number of decibels such as -6.5"), detail);
    case MciError::EmptySpan:
        return QStringLiteral("The part of the file to play is empty: its end (to) must come after its "
                              "start (from)");
    case MciError::SpanPastEnd:
        return QStringLiteral("The file could not be opened there: the part to play starts at or past the "
                              "end of the file");
    }
    // Reached by 1 to 255, negatives and anything past the last enumerator, e.g. 9999 reads
    // "Unknown device error 9999".
    return QStringLiteral("Unknown device error %1").arg(code);
}

} // namespace tunvaro
