#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Length of a Standard MIDI File. Plain C++ over a byte buffer, so it can be
// fuzzed on its own.
namespace tunvaro {

// Larger files are not read at all: real songs are far smaller, and the
// limit bounds what a file merely named ".mid" can make us allocate.
inline constexpr std::size_t MidiMaxFileBytes = 16u << 20;

// The most events one file may hold before its length is given up on; this
// bounds the work and the tempo map a hostile file can ask for.
inline constexpr std::size_t MidiMaxEvents = 4'000'000;

// Playing time in seconds of the Standard MIDI File in data[0, size): the
// time of its latest event (an end-of-track event counts), converted through
// the tempo changes of all tracks together, 500000 us a quarter note before
// the first. With an SMPTE division ticks are frames / ticks per frame and
// tempo changes do not apply. Formats 0 and 1 only.
//
// Nothing trusted that runs past the data: a track length beyond the end is
// cut to it, and a track that breaks off (truncated, or an event that cannot
// be read) counts up to its last whole event.
//
// No value for: data that does not start with an "MThd" header, format 2,
// a division of 0 ticks, no track with a whole event, or more than
// MidiMaxEvents events. A file whose events all sit at tick 0 gives 0.
std::optional<double> midiLengthSeconds(const std::uint8_t *data, std::size_t size);

} // namespace tunvaro
