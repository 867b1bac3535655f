/*
 * Reads the system clocks and reduces them to whole milliseconds, nanoseconds or local calendar
 * fields. The millisecond and nanosecond readers return 0 when the clock cannot be read.
 */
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
        // Widening the seconds first keeps the product in 64 bits, enough for over 500 years of
        // nanoseconds.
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

LocalTime localTimeNow() noexcept
{
    timespec ts {};
    clock_gettime (CLOCK_REALTIME, &ts);

    tm parts {};
    const time_t seconds = ts.tv_sec;
    // Without a conversion the caller gets LocalTime's defaults, midnight on 1 January 1970.
    if (localtime_r (&seconds, &parts) == nullptr)
        return {};

    LocalTime t;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int> (ts.tv_nsec / 1'000'000);
    // tm_gmtoff is in seconds: 19800 becomes 330 minutes.
    t.utcOffsetMinutes = static_cast<int> (parts.tm_gmtoff / 60);
    return t;
}
} // namespace sennwick::platform
