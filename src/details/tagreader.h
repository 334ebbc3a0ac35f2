#pragma once

#include "core/boundedfile.h"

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
    // Ogg stands for .ogg, .oga and .opus alike: the codec (Vorbis, Opus
    // or FLAC) is told by the identification packet on the first page.
    enum class Format { Mpeg, Wave, Asf, Flac, Ogg, Mp4, WavPack, Aiff };

    // No single read TagLib asks for is given more than this, whatever size
    // a header claims, so a chunk or a tag "of 3 GB" costs no more memory
    // than this. The largest thing a real file holds in one piece is the
    // cover art in a tag or a header, a few MB at most; a larger tag is cut
    // here and TagLib keeps the frames that came before the cut.
    static constexpr long MaxBlockBytes = 16L << 20;

    // Reading one file stops (TagLib sees the end of the file) once either
    // budget is spent. TagLib reads what it parses whole (a tag, a header, a
    // chunk) in one piece, at the speed of a copy; but where it searches (the
    // whole of an mp3 for an ID3v2 tag or a first frame, which in a file of
    // some GB of zeros would take minutes) it reads 1 KiB at a time and
    // looks at each byte, at about 100 ns a byte. So reads of ScanReadBytes
    // or more draw on WholeReadBudget, smaller ones on ScanBudget. A real
    // file needs its tags, a frame or two and its last few KB: far less.
    //
    // An Ogg file has no piece larger than a page (64 KB): TagLib joins the
    // pages of a header packet, which holds the tag and its cover art, so
    // the packets together are held to MaxBlockBytes, the bound of one piece.
    // (A text of n bytes costs TagLib 4n in memory once decoded.)
    //
    // A read costs at least LeastReadCost, so a file made of tiny pieces (a
    // FLAC of a million one-byte metadata blocks, each of which TagLib keeps
    // as an object of some hundred bytes) is cut off after some 65,000 reads;
    // a real file's tags and headers take a few hundred.
    static constexpr long ScanReadBytes = 4L << 10;
    static constexpr long LeastReadCost = 64;
    static constexpr long WholeReadBudget = 4 * MaxBlockBytes;
    static constexpr long OggWholeReadBudget = MaxBlockBytes;
    static constexpr long ScanBudget = 4L << 20;

    // Reads the file opened as `file` (its path names it in TagLib's
    // messages only) as the given format: mp3 with ID3v2 (any version), APE
    // and ID3v1 tags in that order of preference; wav with an "id3 " chunk
    // before its INFO list; wma with its content description and "WM/Year".
    // The other formats give the artist of their tag (FLAC: its Vorbis
    // comment, else ID3v2, else ID3v1; WavPack: APE, else ID3v1; AIFF: its
    // "ID3 " chunk) and the year of its date (yearOfDate on "DATE", else on
    // "YEAR", in TagLib's property map, where a Vorbis comment's DATE, MP4's
    // ©day, ID3v2's TDRC and an APE tag's "Year" all become DATE).
    // A file that is not of that format, or whose audio is not found within
    // the read budget, gives empty details or no milliseconds.
    static TagDetails read(const OpenedFile &file, const QString &path, Format format);
};

} // namespace tunvaro
