#include "core/plugin/SilenceSleep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using sennwick::SilenceSleep;

namespace
{
/** Counts quiet samples up to `quiet` by handing the sleep silent rendered blocks. */
void countQuiet (SilenceSleep& sleep, std::int64_t quiet)
{
    std::vector<float> l (1000, 0.0f), r (1000, 0.0f);
    while (quiet > 0)
    {
        const int n = (int) std::min<std::int64_t> (quiet, 1000);
        ASSERT_TRUE (sleep.shouldRender (-1));
        ASSERT_FALSE (sleep.afterRender (l.data(), r.data(), n, -1));
        quiet -= n;
    }
}
} // namespace

TEST (SilenceSleep, HoldEndsInsideTheBlockAtEachRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        SilenceSleep sleep;
        sleep.prepare (rate);
        EXPECT_EQ (sleep.holdSamples(), std::lround (rate * 0.25));
        countQuiet (sleep, sleep.holdSamples() - 200);
        EXPECT_EQ (sleep.quietSamples(), sleep.holdSamples() - 200);

        // Input silent, rendered output a faint tail below 1e-6 throughout.
        std::vector<float> l (512, 5e-7f), r (512, -5e-7f);
        EXPECT_TRUE (sleep.shouldRender (-1));
        EXPECT_TRUE (sleep.afterRender (l.data(), r.data(), 512, -1)); // caller resets its engine
        for (int i = 0; i < 512; ++i)
        {
            EXPECT_EQ (l[(size_t) i], i < 200 ? 5e-7f : 0.0f) << i;
            EXPECT_EQ (r[(size_t) i], i < 200 ? -5e-7f : 0.0f) << i;
        }
        EXPECT_TRUE (sleep.isSleeping());
        EXPECT_EQ (sleep.quietSamples(), 0);
        EXPECT_FALSE (sleep.shouldRender (-1)); // the next silent block is not rendered
        EXPECT_TRUE (sleep.isSleeping());
        EXPECT_TRUE (sleep.shouldRender (17)); // any input wakes it
        EXPECT_FALSE (sleep.isSleeping());
    }
}

TEST (SilenceSleep, LoudOutputRestartsTheCount)
{
    SilenceSleep sleep;
    sleep.prepare (48000.0);
    countQuiet (sleep, 11000);
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    r[300] = 2e-6f; // the tail still rings on one channel
    EXPECT_FALSE (sleep.afterRender (l.data(), r.data(), 512, -1));
    EXPECT_EQ (sleep.quietSamples(), 512 - 301);
    EXPECT_EQ (r[300], 2e-6f);

    // Input in the block: the quiet run starts after the last input sample at the earliest.
    l[300] = 0.0f;
    r[300] = 0.0f;
    EXPECT_FALSE (sleep.afterRender (l.data(), r.data(), 512, 100));
    EXPECT_EQ (sleep.quietSamples(), 512 - 101);

    // Loud to the last sample: nothing quiet.
    r[511] = 0.5f;
    EXPECT_FALSE (sleep.afterRender (l.data(), r.data(), 512, -1));
    EXPECT_EQ (sleep.quietSamples(), 0);
}

TEST (SilenceSleep, ExactlyReachingTheHoldSleepsWithoutZeroing)
{
    SilenceSleep sleep;
    sleep.prepare (48000.0);
    countQuiet (sleep, 12000 - 512);
    std::vector<float> l (512, 1e-7f), r (512, 1e-7f);
    EXPECT_TRUE (sleep.afterRender (l.data(), r.data(), 512, -1));
    EXPECT_EQ (l[511], 1e-7f);
    EXPECT_TRUE (sleep.isSleeping());
}

TEST (SilenceSleep, InputScanTreatsNaNAsSignal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    EXPECT_EQ (SilenceSleep::lastNonZeroInput (l.data(), r.data(), 64), -1);
    r[40] = 1e-30f;
    EXPECT_EQ (SilenceSleep::lastNonZeroInput (l.data(), r.data(), 64), 40);
    EXPECT_EQ (SilenceSleep::lastNonZeroInput (l.data(), nullptr, 64), -1); // mono: right ignored
    l[50] = nan;
    EXPECT_EQ (SilenceSleep::lastNonZeroInput (l.data(), nullptr, 64), 50);
    EXPECT_EQ (SilenceSleep::lastNonZeroInput (l.data(), r.data(), 0), -1);
}
