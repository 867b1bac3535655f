/*
 * Fills buffers with random bytes from the kernel, or from a seeded arithmetic sequence when the
 * kernel call fails.
 */
#include "platform/Random.h"

#include "platform/Clock.h"

#include <cerrno>
#include <sys/random.h>
#include <unistd.h>

namespace sennwick::platform
{
bool systemRandomBytes (void* dest, std::size_t n) noexcept
{
    auto* bytes = static_cast<unsigned char*> (dest);
    std::size_t done = 0;
    while (done < n)
    {
        // A call may supply fewer bytes than asked, so the loop goes on behind those already
        // written.
        const auto got = getrandom (bytes + done, n - done, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t> (got);
    }
    return true;
}

void fallbackRandomBytes (std::uint64_t seed, void* dest, std::size_t n) noexcept
{
    auto* bytes = static_cast<unsigned char*> (dest);
    auto s = seed;
    for (std::size_t k = 0; k < n; ++k)
    {
        s = s * 0x5851f42d4c957f2dull + 0x14057b7ef767814full;
        // The low bits of such a sequence repeat after short periods; the top byte varies best.
        bytes[k] = static_cast<unsigned char> (s >> 56);
    }
}

std::uint64_t fallbackRandomSeed() noexcept
{
    return rawCounterNanos() ^ (static_cast<std::uint64_t> (static_cast<std::uint32_t> (getpid())) << 32);
}

void randomBytes (void* dest, std::size_t n) noexcept
{
    // The fallback starts again at byte 0 and overwrites whatever the kernel had already supplied.
    if (! systemRandomBytes (dest, n))
        fallbackRandomBytes (fallbackRandomSeed(), dest, n);
}
} // namespace sennwick::platform
