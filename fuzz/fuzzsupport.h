#pragma once

#include "core/otherplaylists.h"

#include <cstdlib>

// What the fuzz targets share: how a broken promise stops the run, and the
// playlist types of other programs.
namespace tunvaro::fuzz {

// A promise the code under test broke: libFuzzer reports the input.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

inline constexpr PlaylistType Foreign[]
    = { PlaylistType::M3u, PlaylistType::M3u8, PlaylistType::Pls, PlaylistType::Xspf };

} // namespace tunvaro::fuzz
