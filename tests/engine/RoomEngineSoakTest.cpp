/*
 * Runs the engine under conditions a host could impose and checks that process allocates no
 * memory. The first test changes parameters, block length, channel count and timeline position at
 * random, and also requires finite, bounded output. The second uses steady input and two planned
 * switches. In both, prepare and the buffers come before the allocation counter, so that their
 * allocations stay out of the count.
 */
#include "engine/RoomEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace sennwick::engine;

namespace
{
// Of 20 equally likely kinds, one gives NaN, one infinity and one a value 100 below the range, so
// 17 of 20 draws are ordinary.
float pick (std::mt19937& rng, float lo, float hi)
{
    // Mostly in range, sometimes beyond it or not a number at all.
    const int kind = std::uniform_int_distribution<int> (0, 19) (rng);
    if (kind == 0)
        return std::numeric_limits<float>::quiet_NaN();
    if (kind == 1)
        return std::numeric_limits<float>::infinity();
    if (kind == 2)
        return lo - 100.0f;
    return std::uniform_real_distribution<float> (lo, hi) (rng);
}

// Each of the 19 fields is redrawn with a chance of one in eight, so about two change per call and
// the others keep their value, a NaN included. Adding or moving a draw shifts the random sequence
// for everything after it.
void randomise (EngineParams& p, std::mt19937& rng)
{
    std::uniform_int_distribution<int> coin (0, 7);
    if (coin (rng) == 0) p.x = pick (rng, -1.0f, 1.0f);
    if (coin (rng) == 0) p.z = pick (rng, 0.0f, 1.0f);
    if (coin (rng) == 0) p.width = pick (rng, 0.0f, 1.0f);
    if (coin (rng) == 0) p.aim = pick (rng, 0.0f, 1.0f);
    if (coin (rng) == 0) p.levelLock = std::uint8_t (coin (rng) & 1);
    if (coin (rng) == 0) p.air = pick (rng, 0.0f, 2.0f);
    if (coin (rng) == 0) p.erTrim = pick (rng, -30.0f, 6.0f);
    if (coin (rng) == 0) p.tailTrim = pick (rng, -30.0f, 6.0f);
    if (coin (rng) == 0) p.output = pick (rng, -24.0f, 12.0f);
    if (coin (rng) == 0) p.eco = std::uniform_int_distribution<int> (-1, 2) (rng);
    if (coin (rng) == 0) p.monitor = std::uniform_int_distribution<int> (-1, 5) (rng);
    // The integer choices reach past the rooms 0 to 5 rendered by the other tests, so -1, 6 and 7
    // get passed in as well.
    if (coin (rng) == 0) p.room = std::uniform_int_distribution<int> (-1, 7) (rng);
    if (coin (rng) == 0) p.size = pick (rng, 0.7f, 1.4f);
    if (coin (rng) == 0) p.bright = pick (rng, -1.0f, 1.0f);
    if (coin (rng) == 0) p.amount = pick (rng, 0.0f, 1.0f);
    if (coin (rng) == 0) p.seat = pick (rng, 0.0f, 1.0f);
    if (coin (rng) == 0) p.array = std::uniform_int_distribution<int> (-1, 3) (rng);
    if (coin (rng) == 0) p.preDelayMs = pick (rng, 0.0f, 30.0f);
    if (coin (rng) == 0) p.bypass = std::uint8_t (coin (rng) & 1);
}
} // namespace

TEST (RoomEngineSoakTest, ThirtySecondsOfRandomChangesStayFiniteBoundedAndAllocationFree)
{
    constexpr double fs = 48000.0;
    constexpr int maxBlock = 1024;
    auto e = std::make_unique<RoomEngine>();
    e->prepare (fs, maxBlock);

    std::mt19937 rng (20240611);
    std::vector<float> inL (maxBlock), inR (maxBlock), outL (maxBlock), outR (maxBlock);
    std::normal_distribution<float> signal (0.0f, 0.3f);
    std::uniform_int_distribution<int> blockSize (1, maxBlock);

    std::int64_t position = -12345; // the host's timeline may start anywhere
    // 1440000 samples in blocks averaging about 512 make some 2800 calls, enough for roughly seven
    // mono switches and nine timeline jumps.
    const std::int64_t total = std::int64_t (30.0 * fs);
    std::int64_t rendered = 0;
    bool mono = false;
    const sennwick::testsupport::AllocationCount counted;

    while (rendered < total)
    {
        const int n = blockSize (rng);
        randomise (e->params, rng);
        if (std::uniform_int_distribution<int> (0, 400) (rng) == 0)
            mono = ! mono;
        if (std::uniform_int_distribution<int> (0, 300) (rng) == 0)
            position += std::uniform_int_distribution<int> (-50000, 50000) (rng); // a host jump
        for (int i = 0; i < n; ++i)
        {
            inL[size_t (i)] = signal (rng);
            inR[size_t (i)] = signal (rng);
        }

        e->process (inL.data(), mono ? nullptr : inR.data(), outL.data(), outR.data(), n, position);

        for (int i = 0; i < n; ++i)
        {
            // An assertion ends the test at the first bad sample, and the printed number is its
            // offset from the start of the run.
            ASSERT_TRUE (std::isfinite (outL[size_t (i)]) && std::isfinite (outR[size_t (i)])) << rendered + i;
            ASSERT_LE (std::abs (outL[size_t (i)]), 10000.0f);
            ASSERT_LE (std::abs (outR[size_t (i)]), 10000.0f);
        }
        // The two counters stay apart because position can jump backwards, while rendered only
        // grows and so ends the loop.
        position += n;
        rendered += n;
    }

    EXPECT_EQ (counted.count(), 0) << "process allocated";
}

// The counter starts before the first process call, so memory taken lazily there would fail the
// test. At 96 kHz the room changes after about 0.11 s and the array after 0.64 s, within a run of
// about 1.07 s.
TEST (RoomEngineSoakTest, ProcessAllocatesNothingFromTheFirstBlockOn)
{
    auto e = std::make_unique<RoomEngine>();
    e->prepare (96000.0, 512);
    std::vector<float> l (512, 0.1f), r (512, -0.1f), outL (512), outR (512);

    const sennwick::testsupport::AllocationCount counted;
    e->params.amount = 0.8f;
    for (int block = 0; block < 200; ++block)
    {
        if (block == 20)
            e->params.room = 5; // a room change with the tail running
        if (block == 120)
            e->params.array = 2;
        e->process (l.data(), r.data(), outL.data(), outR.data(), 512, 512 * block);
    }
    EXPECT_EQ (counted.count(), 0);
}
