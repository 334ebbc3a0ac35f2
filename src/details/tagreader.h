#pragma once

#include <QString>

namespace tunvaro {

// What TagLib tells of one file. milliseconds is 0 when the file gives no
// playing time (not a readable file of its type, or no audio found in it);
// artist and year are empty when it carries none.
struct TagDetails {
    int milliseconds = 0;
    QString artist;
    QString year;
};

// All of the player's TagLib use. The first read installs our decoders for
// 8-bit tag texts (see textFromEightBit) in TagLib, process-wide; until then
// TagLib is not touched.
class TagReader {
public:
    enum class Format { Mpeg, Wave, Asf };

    // Reads the file at path, opened read-only, as the given format: mp3
    // with ID3v2 (any version), APE and ID3v1 tags in that order of
    // preference; wav with an "id3 " chunk before its INFO list; wma with
    // its content description and "WM/Year". A file that cannot be opened
    // or is not of that format gives empty details.
    static TagDetails read(const QString &path, Format format);
};

} // namespace tunvaro
