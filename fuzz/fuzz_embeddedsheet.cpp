// Any bytes as a FLAC and as a WavPack file holding a cue sheet: the reader
// must return without a crash, ask the file for no more than its bound, and
// give only a sheet the file holds, of at most MaxEmbeddedSheetBytes.
#include "core/embeddedsheet.h"
#include "fuzzsupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace tunvaro;
using namespace tunvaro::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView file(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    qint64 asked = 0;
    const ReadAt read = [&](qint64 offset, char *buffer, qint64 length) -> qint64 {
        require(offset >= 0 && length >= 0);
        asked += length;
        const qint64 n = std::clamp<qint64>(file.size() - offset, 0, length);
        if (n > 0)
            std::memcpy(buffer, file.data() + offset, static_cast<std::size_t>(n));
        return n;
    };
    for (const bool flac : { true, false }) {
        asked = 0;
        const EmbeddedSheet found = flac ? flacCueSheet(read) : wavPackCueSheet(read, file.size());
        require(asked <= MaxSheetSearchBytes);
        require(found.bytes.size() <= MaxEmbeddedSheetBytes);
        require(found.bytes.isEmpty() || file.indexOf(found.bytes) >= 0);
        require(found.problem.isEmpty() || found.bytes.isEmpty());
    }
    return 0;
}
