// The duration text parse, on any text, and the round trip of the texts the
// details layer writes.
#include "core/durationtext.h"
#include "core/textconv.h"
#include "core/durationformat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const tunvaro::DurationParts parts = tunvaro::ParseDurationText(text);
    if (parts.secondsText.size() > text.size())
        std::abort();

    // Whatever whole number of seconds the layer writes reads back the same.
    if (size >= sizeof(uint32_t)) {
        uint32_t raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        const qint64 seconds = raw % (1000 * 3600);
        if (tunvaro::ParseDurationText(tunvaro::durationText(seconds)).seconds != seconds)
            std::abort();
    }
    return 0;
}
