#include "details/midireader.h"

#include <algorithm>
#include <vector>

namespace tunvaro {

namespace {

constexpr std::uint32_t DefaultMicrosPerQuarter = 500000;

// A read position that never passes the end it was given.
class ByteCursor {
public:
    ByteCursor(const std::uint8_t *begin, const std::uint8_t *end)
        : m_pos(begin)
        , m_end(end)
    {
    }

    bool atEnd() const { return m_pos == m_end; }
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_pos); }

    bool byte(std::uint8_t &value)
    {
        if (atEnd())
            return false;
        value = *m_pos++;
        return true;
    }

    bool peek(std::uint8_t &value) const
    {
        if (atEnd())
            return false;
        value = *m_pos;
        return true;
    }

    bool skip(std::size_t count)
    {
        if (count > left())
            return false;
        m_pos += count;
        return true;
    }

    bool bigEndian(std::size_t width, std::uint32_t &value)
    {
        if (width > left())
            return false;
        value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = value << 8 | *m_pos++;
        return true;
    }

    // A variable-length quantity: at most four bytes, seven bits each.
    bool varLength(std::uint32_t &value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b))
                return false;
            value = value << 7 | (b & 0x7Fu);
            if (!(b & 0x80u))
                return true;
        }
        return false;
    }

    const std::uint8_t *position() const { return m_pos; }

private:
    const std::uint8_t *m_pos;
    const std::uint8_t *m_end;
};

struct TempoChange {
    std::uint64_t tick;
    std::uint32_t microsPerQuarter;
};

struct Scan {
    std::vector<TempoChange> tempos;
    std::uint64_t lastTick = 0;
    bool anyEvent = false;
    std::size_t events = 0;
};

enum class TrackEnd { Done, TooManyEvents };

// Walks one track's events; stops at its end-of-track event, at the end of
// its bytes or at the first event that cannot be read whole.
TrackEnd scanTrack(ByteCursor track, Scan &scan)
{
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (!track.atEnd()) {
        std::uint32_t delta = 0;
        std::uint8_t status = 0;
        if (!track.varLength(delta) || !track.peek(status))
            break;
        if (status & 0x80u) {
            track.skip(1);
        } else if (running) {
            status = running;
        } else {
            break;
        }

        const std::uint64_t at = tick + delta;
        bool endOfTrack = false;
        if (status < 0xF0) {
            // Channel messages: program change and channel pressure carry one
            // data byte, the others two.
            const std::size_t dataBytes = (status & 0xE0u) == 0xC0u ? 1 : 2;
            if (!track.skip(dataBytes))
                break;
            running = status;
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!track.varLength(length) || !track.skip(length))
                break;
        } else if (status == 0xFF) {
            std::uint8_t type = 0;
            std::uint32_t length = 0;
            if (!track.byte(type) || !track.varLength(length))
                break;
            const std::uint8_t *payload = track.position();
            if (!track.skip(length))
                break;
            if (type == 0x51 && length >= 3)
                scan.tempos.push_back({ at,
                    std::uint32_t { payload[0] } << 16 | std::uint32_t { payload[1] } << 8 | payload[2] });
            endOfTrack = type == 0x2F;
        } else {
            break; // 0xF1..0xFE are never stored in a file
        }
        // Running status is kept across sysex and meta events: files that
        // lean on it there exist, and players read them.

        tick = at;
        scan.anyEvent = true;
        scan.lastTick = std::max(scan.lastTick, tick);
        if (++scan.events > MidiMaxEvents)
            return TrackEnd::TooManyEvents;
        if (endOfTrack)
            break;
    }
    return TrackEnd::Done;
}

// Microseconds x ticks-per-quarter up to lastTick through the tempo map.
double scaledMicros(std::vector<TempoChange> &tempos, std::uint64_t lastTick)
{
    // Stable: of two changes at one tick the one in the later track wins.
    std::stable_sort(tempos.begin(), tempos.end(),
        [](const TempoChange &a, const TempoChange &b) { return a.tick < b.tick; });
    double total = 0;
    std::uint64_t from = 0;
    double rate = DefaultMicrosPerQuarter;
    for (const TempoChange &change : tempos) {
        if (change.tick >= lastTick)
            break;
        total += static_cast<double>(change.tick - from) * rate;
        from = change.tick;
        rate = change.microsPerQuarter;
    }
    return total + static_cast<double>(lastTick - from) * rate;
}

} // namespace

std::optional<double> midiLengthSeconds(const std::uint8_t *data, std::size_t size)
{
    ByteCursor file(data, data + size);
    std::uint32_t headerLength = 0;
    std::uint32_t format = 0;
    std::uint32_t trackCount = 0;
    std::uint32_t division = 0;
    if (size < 14 || !std::equal(data, data + 4, "MThd") || !file.skip(4) || !file.bigEndian(4, headerLength)
        || headerLength < 6)
        return std::nullopt;
    ByteCursor header(file.position(), file.position() + std::min<std::size_t>(headerLength, file.left()));
    if (!file.skip(headerLength) || !header.bigEndian(2, format) || !header.bigEndian(2, trackCount)
        || !header.bigEndian(2, division) || format > 1)
        return std::nullopt;

    Scan scan;
    std::uint32_t tracksRead = 0;
    while (tracksRead < trackCount && file.left() >= 8) {
        const bool isTrack = std::equal(file.position(), file.position() + 4, "MTrk");
        std::uint32_t length = 0;
        file.skip(4);
        file.bigEndian(4, length);
        const std::size_t inFile = std::min<std::size_t>(length, file.left());
        if (isTrack) {
            ++tracksRead;
            if (scanTrack(ByteCursor(file.position(), file.position() + inFile), scan)
                == TrackEnd::TooManyEvents)
                return std::nullopt;
        }
        // Chunks of other types are skipped, as the format asks.
        if (!file.skip(length))
            break;
    }
    if (!scan.anyEvent)
        return std::nullopt;

    if (division & 0x8000u) {
        // SMPTE: the high byte is minus the frames per second, where -29
        // stands for 29.97 (drop frame).
        const int framesCode = -static_cast<std::int8_t>(division >> 8);
        const double framesPerSecond = framesCode == 29 ? 30000.0 / 1001.0 : framesCode;
        const std::uint32_t ticksPerFrame = division & 0xFFu;
        if (ticksPerFrame == 0)
            return std::nullopt;
        return static_cast<double>(scan.lastTick) / (framesPerSecond * ticksPerFrame);
    }
    if (division == 0)
        return std::nullopt;
    return scaledMicros(scan.tempos, scan.lastTick) / division / 1e6;
}

} // namespace tunvaro
