/*
 * Samples the monotonic and raw clocks in a tight loop to check their order, then holds their
 * readings against steady_clock and the wall clock against system_clock. The local time is read
 * under several TZ values; that variable belongs to the whole process, so the last test puts it
 * back for the tests that follow.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <gtest/gtest.h>

using namespace sennwick::platform;

TEST (Clock, MonotonicNeverGoesBack)
{
    auto previous = monotonicMillis();
    auto previousRaw = rawCounterNanos();
    EXPECT_GT (previous, 0u);
    // Two readings may fall in the same tick, so equal values pass and only a step backwards
    // fails.
    for (int i = 0; i < 100000; ++i)
    {
        const auto now = monotonicMillis();
        const auto raw = rawCounterNanos();
        ASSERT_GE (now, previous);
        ASSERT_GE (raw, previousRaw);
        previous = now;
        previousRaw = raw;
    }
}

TEST (Clock, MonotonicAgreesWithSteadyClock)
{
    const auto steady = [] { return static_cast<std::int64_t> (std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count()); };
    // libstdc++'s steady_clock is CLOCK_MONOTONIC too: the two readings are within a few ms.
    EXPECT_NEAR (static_cast<double> (monotonicMillis()), static_cast<double> (steady()), 50.0);
    EXPECT_NEAR (static_cast<double> (rawCounterNanos() / 1'000'000u), static_cast<double> (steady()), 1000.0);
}

TEST (Clock, WallClockIsUnixMilliseconds)
{
    const auto system = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
    const auto wall = wallClockMillis();
    EXPECT_NEAR (static_cast<double> (wall), static_cast<double> (system), 1000.0);
    EXPECT_GT (wall, 1'600'000'000'000u); // after September 2020: milliseconds, not seconds
}

TEST (Clock, LocalTimeCarriesTheZoneOffset)
{
    struct Case
    {
        const char* zone;
        // Minutes east of UTC. A TZ string counts the other way, hours west: XYZ-5:30 gives 5 * 60
        // + 30 = 330 and XYZ3 gives -180.
        int offsetMinutes;
    };
    // Zones without daylight saving, so the offset does not depend on the date.
    const Case cases[] = { { "UTC0", 0 }, { "XYZ-5:30", 330 }, { "XYZ3", -180 } };

    // Copied, since a later setenv may invalidate the pointer from getenv; hadZone keeps an unset
    // TZ apart from an empty one.
    const auto saved = ::getenv ("TZ") != nullptr ? std::string (::getenv ("TZ")) : std::string();
    const bool hadZone = ::getenv ("TZ") != nullptr;
    for (const auto& c : cases)
    {
        ::setenv ("TZ", c.zone, 1);
        ::tzset();
        const auto t = localTimeNow();
        EXPECT_EQ (t.utcOffsetMinutes, c.offsetMinutes) << c.zone;
        EXPECT_GE (t.year, 2020);
        EXPECT_TRUE (t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
        EXPECT_TRUE (t.millisecond >= 0 && t.millisecond <= 999);
    }
    // The loop uses EXPECT, so a failed case still gets here and the zone is restored.
    if (hadZone)
        ::setenv ("TZ", saved.c_str(), 1);
    else
        ::unsetenv ("TZ");
    ::tzset();
}
