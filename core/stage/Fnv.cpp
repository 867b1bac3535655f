/*
 * Hashes whole 64-bit words first and leftover bytes singly, so 12 bytes take one word step and
 * four byte steps, and an empty input returns the starting value unchanged.
 */
#include "core/stage/Fnv.h"

namespace sennwick::stage
{
std::uint64_t fnvWords64 (const void* data, std::size_t n) noexcept
{
    constexpr std::uint64_t prime = 0x100000001b3ull;
    const auto* p = static_cast<const std::uint8_t*> (data);
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::size_t i = 0;

    for (; i + 8 <= n; i += 8)
    {
        std::uint64_t w = 0;
        for (int k = 7; k >= 0; --k) // little-endian whatever the host order
            w = (w << 8) | p[i + (std::size_t) k];
        h = (h ^ w) * prime;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * prime;
    return h;
}
} // namespace sennwick::stage
