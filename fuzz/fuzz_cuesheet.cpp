// Any bytes as a cue sheet: the reader must return without a crash, keep
// only tracks it can stand behind (numbered 1 to 999, at most 999, each
// ending after it starts), and what it read must write as a sheet and read
// back to the same tracks.
#include "core/cuesheet.h"
#include "fuzzsupport.h"

#include <cstdint>

using namespace tunvaro;
using namespace tunvaro::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const CueSheet read
        = readCueSheet(QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    require(read.tracks.size() <= MaxCueTracks);
    for (const CueTrack &track : read.tracks) {
        require(track.number >= 1 && track.number <= MaxCueTracks);
        require(!track.file.isEmpty());
        require(track.startFrames >= 0);
        require(track.endFrames == -1 || track.endFrames > track.startFrames);
    }

    const QByteArray written = cueSheetText(read);
    // UTF-8 may take more bytes than the encoding the sheet came in.
    if (written.size() > MaxCueSheetBytes)
        return 0;
    const CueSheet again = readCueSheet(written);
    require(again.problems.isEmpty());
    require(again.title == read.title && again.performer == read.performer && again.date == read.date
        && again.albumGain == read.albumGain);
    require(again.tracks.size() == read.tracks.size());
    for (qsizetype i = 0; i < read.tracks.size(); ++i) {
        CueTrack expected = read.tracks.at(i);
        // The last of 999 tracks ended where a track past the bound began;
        // written without that track, it plays its file to the end.
        if (i == MaxCueTracks - 1)
            expected.endFrames = -1;
        require(again.tracks.at(i) == expected);
    }
    return 0;
}
