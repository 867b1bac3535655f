#pragma once
#include <cstddef>
#include <cstdint>

namespace sennwick::platform
{
/** Fills dest with n bytes from the kernel's random generator (getrandom). Returns false when
    the kernel could not supply all of them; dest is then partly written and must not be used. */
bool systemRandomBytes (void* dest, std::size_t n) noexcept;

/** The generator used when the kernel's fails: a 64-bit linear congruential sequence,
    s := s * 0x5851f42d4c957f2d + 0x14057b7ef767814f (mod 2^64), byte k of dest being the top byte
    of s after step k. Deterministic for a given seed. */
void fallbackRandomBytes (std::uint64_t seed, void* dest, std::size_t n) noexcept;

/** The seed of the fallback generator: the raw monotonic counter in nanoseconds XOR
    (process id << 32). */
std::uint64_t fallbackRandomSeed() noexcept;

/** Fills dest with n random bytes: the kernel's generator, else the fallback generator seeded
    by fallbackRandomSeed(). Never fails. */
void randomBytes (void* dest, std::size_t n) noexcept;
} // namespace sennwick::platform
