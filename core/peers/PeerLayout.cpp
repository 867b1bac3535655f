/*
 * Copies blocks into and out of a shared table in 8-byte steps; each word arrives whole, but a
 * block copied during a write can mix old and new words.
 */
#include "core/peers/PeerLayout.h"

#include <cstring>

namespace sennwick::peers::layout
{
void loadWords (std::uint8_t* from, std::uint8_t* to, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; i += 8)
    {
        const auto w = sharedWord (from, i).load (std::memory_order_relaxed);
        std::memcpy (to + i, &w, 8);
    }
}

void storeWords (const std::uint8_t* from, std::uint8_t* to, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; i += 8)
    {
        std::uint64_t w;
        // Going through memcpy spares the private buffer any alignment demand.
        std::memcpy (&w, from + i, 8);
        sharedWord (to, i).store (w, std::memory_order_relaxed);
    }
}
} // namespace sennwick::peers::layout
