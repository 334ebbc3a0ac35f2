#pragma once

#include <QString>

namespace tunvaro {

// Result codes of the playback device. 0 means done; every failure is 256 or
// more, so a code never reads as a count or a flag.
enum class MciError : int {
    None = 0,
    UnknownCommand = 256,
    UnknownKeyword,
    MissingParameter,
    BadQuoting,
    BadNumber,
    VolumeOutOfRange,
    UnsupportedDeviceType,
    UnsupportedTimeFormat,
    AliasRequired,
    AliasNotOpen,
    AliasInUse,
    FileNotFound,
    FileNotReadable,
    EmptyFile,
    NoDecoder,
    NotDecodable,
    NoSoundfont,
    NoPlayableAsxEntry,
    OpenTimedOut,
    SoundSystemUnavailable,
    DeviceFailure,
    NotARegularFile,
    OpenCancelled,
    BadGain,
    EmptySpan,
    SpanPastEnd,
};

constexpr int toCode(MciError error)
{
    return static_cast<int>(error);
}

// The clear text of a result code: empty for 0. detail names what the text
// is about where the code has a place for it (the alias, the missing decoder,
// the word that was not understood); an empty detail leaves that part out.
// A code this device never gives reads "Unknown device error <code>".
QString mciErrorText(int code, const QString &detail = QString());

} // namespace tunvaro
