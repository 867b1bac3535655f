/*
 * Checks the building blocks that keep engine parameters smooth and in range. Smoother moves a
 * value towards its target one step() at a time, GainRamp gives a gain per sample from a linear
 * ramp with a follower behind it, and the clamp functions bring raw parameters into range. The
 * ramp tests call configure first, then jumpTo or rampTo, then next or fillBoth. Many comparisons
 * are exact, because both smoothers must land on their target and not merely come near it.
 */
#include "engine/EngineClamps.h"
#include "engine/GainRamp.h"
#include "engine/Smoother.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace sennwick::engine;

TEST (SmootherTest, MovesUntilItLandsExactlyAndReportsTheLandingStep)
{
    Smoother s;
    s.configure (48000.0, 256, 0.0125);
    s.target = 1.0f;

    int steps = 0;
    // step() returns true for each step that moves the value, the landing one included, and false
    // once it rests on the target. The limit inside the loop turns a value that never lands into a
    // failure instead of a hang.
    while (s.step())
    {
        ++steps;
        ASSERT_LT (steps, 1000);
    }
    EXPECT_EQ (s.value, 1.0f);
    EXPECT_EQ (s.stage, 1.0f);
    EXPECT_GT (steps, 2);
    EXPECT_FALSE (s.step());
}

TEST (SmootherTest, UnpreparedSmootherLandsInOneStep)
{
    Smoother s;
    s.target = 0.25f;
    // Without configure the first step goes the whole way and still returns true, so a caller
    // learns of the change.
    EXPECT_TRUE (s.step());
    EXPECT_EQ (s.value, 0.25f);
    EXPECT_FALSE (s.step());
}

TEST (GainRampTest, SecondChangeBeforeTheFirstSettledContinuesFromWhereTheRampIs)
{
    GainRamp r;
    r.configure (48000.0);
    r.jumpTo (1.0f);
    r.rampTo (0.0f, 1024);

    float last = 0.0f;
    for (int i = 0; i < 300; ++i)
        last = r.next();

    // A new target half-way: the gain must carry on smoothly, not jump back to the old target.
    r.rampTo (1.0f, 1024);
    // After 300 of 1024 samples the linear part is near 1 - 300 / 1024 = 0.71 and the output
    // slightly above it. A jump to 1 would break both bounds below.
    const float afterRestart = r.next();
    EXPECT_NEAR (afterRestart, last, 0.01f);
    EXPECT_LT (afterRestart, 0.9f);
}

TEST (GainRampTest, LinearPartStopsOnItsTargetAndOutputSnaps)
{
    GainRamp r;
    r.configure (48000.0);
    r.rampTo (0.5f, 10);
    for (int i = 0; i < 20; ++i)
        r.next();
    // The linear part must equal its target exactly although adding a float step ten times can
    // miss it by rounding. The output lags behind, so it is checked only after 2000 more samples.
    EXPECT_EQ (r.linear, 0.5f);
    EXPECT_EQ (r.step, 0.0f);
    for (int i = 0; i < 2000; ++i)
        r.next();
    EXPECT_EQ (r.output, 0.5f);
    EXPECT_TRUE (r.isSteady());
}

TEST (GainRampTest, PiecesOfGainsAreTheGainsOfNextSampleBySample)
{
    // Ramps up and down, ending inside a piece or after it, and a follower still landing;
    // fillBoth steps two ramps that stop at different samples.
    const struct { float from, to; int rampLength, pieceLength; } cases[] = {
        { 0.0f, 0.8f, 256, 256 }, { 0.8f, 0.1f, 100, 256 }, { 0.3f, 0.3f, 256, 64 },
        { 0.2f, 0.9f, 300, 128 }, { 1.0f, 0.0f, 7, 512 },
    };
    for (const auto& c : cases)
    {
        GainRamp stepped, filled, partner, partnerFilled;
        for (auto* r : { &stepped, &filled, &partner, &partnerFilled })
        {
            r->configure (48000.0);
            r->jumpTo (c.from);
        }
        stepped.rampTo (c.to, c.rampLength);
        filled.rampTo (c.to, c.rampLength);
        // The partner stops earlier: a length of 256 gives it 129 samples, 7 gives it 4.
        partner.rampTo (c.from * 0.5f, c.rampLength / 2 + 1);
        partnerFilled.rampTo (c.from * 0.5f, c.rampLength / 2 + 1);
        // Four pieces carry the state across calls: a ramp of 300 in pieces of 128 ends 44 samples
        // into the third.
        for (int piece = 0; piece < 4; ++piece)
        {
            std::vector<float> gains (std::size_t (c.pieceLength)), partnerGains (gains.size());
            GainRamp::fillBoth (filled, gains.data(), partnerFilled, partnerGains.data(), c.pieceLength);
            for (int k = 0; k < c.pieceLength; ++k)
            {
                // Comparing bit patterns also tells 0 from -0, which a float comparison treats as
                // equal.
                ASSERT_EQ (std::bit_cast<std::uint32_t> (gains[std::size_t (k)]), std::bit_cast<std::uint32_t> (stepped.next()));
                ASSERT_EQ (std::bit_cast<std::uint32_t> (partnerGains[std::size_t (k)]), std::bit_cast<std::uint32_t> (partner.next()));
            }
            // Equal gains could still hide a different inner state that would show only in later
            // pieces.
            EXPECT_EQ (filled.linear, stepped.linear);
            EXPECT_EQ (filled.step, stepped.step);
            EXPECT_EQ (filled.output, stepped.output);
        }
    }
}

TEST (EngineClampsTest, NanTakesTheLowerBoundAndInfinitiesTheirEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    EXPECT_EQ (clampValue (nan, -30.0f, 6.0f), -30.0f);
    EXPECT_EQ (clampValue (inf, -30.0f, 6.0f), 6.0f);
    EXPECT_EQ (clampValue (-inf, -30.0f, 6.0f), -30.0f);
    EXPECT_EQ (clampValue (2.0f, -30.0f, 6.0f), 2.0f);
    EXPECT_EQ (engineSize (nan), 0.7f);
    EXPECT_EQ (engineBright (5.0f), 1.0f);
    EXPECT_EQ (enginePreDelayMs (45.0f), 30.0f);
    EXPECT_EQ (enginePreDelayMs (-1.0f), 0.0f);

    // Selectors outside their range fall back to 0, not to the nearest end: room 7 becomes 0, not
    // 5.
    EXPECT_EQ (engineRoomIndex (7), 0);
    EXPECT_EQ (engineRoomIndex (-1), 0);
    EXPECT_EQ (engineRoomIndex (5), 5);
    EXPECT_EQ (engineArrayIndex (3), 0);
    EXPECT_EQ (engineMonitorMode (9), 0);
    EXPECT_EQ (engineEcoFlag (2), 0);
    EXPECT_EQ (engineEcoFlag (1), 1);

    // Halves round away from zero, where floor (x + 0.5) would turn -2.5 into -2. NaN gives 0, as
    // converting it straight to an integer is undefined.
    EXPECT_EQ (nearestInteger (2.5), 3);
    EXPECT_EQ (nearestInteger (-2.5), -3);
    EXPECT_EQ (nearestInteger (std::nan ("")), 0);
}
