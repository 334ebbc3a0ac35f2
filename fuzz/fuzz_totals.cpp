// The playlist total's reading of duration texts, on any text: the in-place
// reading must give exactly what the general parse gives; and the total's
// caption for any count of seconds keeps its shape.
#include "core/durationtext.h"
#include "core/playlistrules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (tunvaro::ListedSecondsOf(text) != tunvaro::ParseDurationText(text).seconds)
        std::abort();

    if (size >= sizeof(uint64_t)) {
        uint64_t raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        // Any sum of 32-bit durations over a playlist of up to 2^31 entries.
        const qint64 seconds = static_cast<qint64>(raw >> 2);
        const QString caption = tunvaro::TotalTimeCaption(seconds, raw & 1);
        if (!caption.startsWith(QStringLiteral("Tot.Time=  "))
            || caption.endsWith(QStringLiteral("+x")) != bool(raw & 1))
            std::abort();
    }
    return 0;
}
