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
} // namespace sennwick::platform
