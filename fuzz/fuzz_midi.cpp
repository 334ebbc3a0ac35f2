// Any bytes at all: the MIDI length reader must return, within its caps,
// without reading outside the buffer, and any length it gives is a real,
// non-negative number of seconds.
#include "details/midireader.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

void check(const std::uint8_t *data, std::size_t size)
{
    const auto seconds = tunvaro::midiLengthSeconds(data, size);
    if (seconds && !(std::isfinite(*seconds) && *seconds >= 0))
        std::abort();
}

void appendBigEndian(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    check(data, size);

    // The same bytes once more as the events of a well-formed format 1 file
    // with two tracks (first half, second half), its division taken from the
    // first two bytes: this takes the fuzzer straight to the event parser
    // and the tempo map.
    if (size < 2)
        return 0;
    const std::size_t events = size - 2;
    const std::size_t half = events / 2;
    std::vector<std::uint8_t> file = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, data[0], data[1] };
    const std::uint8_t *body = data + 2;
    for (const auto &[from, length] :
        { std::pair { body, half }, std::pair { body + half, events - half } }) {
        file.insert(file.end(), { 'M', 'T', 'r', 'k' });
        appendBigEndian(file, static_cast<std::uint32_t>(length));
        file.insert(file.end(), from, from + length);
    }
    check(file.data(), file.size());
    return 0;
}
