#pragma once
#include <cstdint>

namespace sennwick::platform
{
/** Milliseconds of a monotonic clock that does not count time the machine is suspended
    (CLOCK_MONOTONIC). Every "now" of the stage and peers code is read from this clock.
    Safe on any thread; it takes no lock. */
std::uint64_t monotonicMillis() noexcept;

/** Wall-clock time in milliseconds since 1970-01-01 UTC (CLOCK_REALTIME). Used only for times
    that are stored or compared between processes (start times, creation stamps). */
std::uint64_t wallClockMillis() noexcept;

/** Nanoseconds of the raw hardware monotonic clock (CLOCK_MONOTONIC_RAW), unaffected by clock
    slewing. Seeds the fallback random generator. */
std::uint64_t rawCounterNanos() noexcept;

/** A moment of the local wall clock, with the local offset from UTC at that moment. */
struct LocalTime
{
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    /** Local time minus UTC, in minutes (east positive). */
    int utcOffsetMinutes = 0;
};

/** The current local time (localtime_r with the system's time zone rules). */
LocalTime localTimeNow() noexcept;
} // namespace sennwick::platform
