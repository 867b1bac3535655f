#include "platform/Clock.h"

#include <time.h>

namespace sennwick::platform
{
namespace
{
    std::uint64_t readNanos (clockid_t clock) noexcept
    {
        timespec ts {};
        if (clock_gettime (clock, &ts) != 0)
            return 0;
        return static_cast<std::uint64_t> (ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t> (ts.tv_nsec);
    }
} // namespace

std::uint64_t monotonicMillis() noexcept { return readNanos (CLOCK_MONOTONIC) / 1'000'000u; }

std::uint64_t wallClockMillis() noexcept
{
    timespec ts {};
    // Before 1970 (a badly set clock) there is no meaningful unsigned time: report 0.
    if (clock_gettime (CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t> (ts.tv_sec) * 1000u + static_cast<std::uint64_t> (ts.tv_nsec) / 1'000'000u;
}

std::uint64_t rawCounterNanos() noexcept { return readNanos (CLOCK_MONOTONIC_RAW); }
} // namespace sennwick::platform
