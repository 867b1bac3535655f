#include "engine/RoomEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace sennwick::engine;

namespace
{
std::vector<float> noise (int n, unsigned seed, float level = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-level, level);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = d (rng);
    return v;
}

std::unique_ptr<RoomEngine> makeEngine (double rate = 48000.0)
{
    auto e = std::make_unique<RoomEngine>();
    e->prepare (rate, 512);
    return e;
}

/** Centre front, full width, no room: the neutral stereo setting. */
void setNeutral (EngineParams& p)
{
    p.x = 0.0f;
    p.z = 0.0f;
    p.width = 1.0f;
    p.amount = 0.0f;
}

struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo (int n) : l (static_cast<size_t> (n)), r (static_cast<size_t> (n)) {}
};

Stereo run (RoomEngine& e, const std::vector<float>& inL, const std::vector<float>* inR, std::int64_t position)
{
    Stereo out (int (inL.size()));
    e.process (inL.data(), inR != nullptr ? inR->data() : nullptr, out.l.data(), out.r.data(), int (inL.size()), position);
    return out;
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

TEST (RoomEngineTest, ControlBlockFollowsTheSampleRate)
{
    const struct { double rate; int block; } cases[] = {
        { 44100.0, 256 }, { 48000.0, 256 }, { 88200.0, 512 }, { 96000.0, 512 }, { 96100.0, 512 },
        { 176400.0, 1024 }, { 192000.0, 1024 }, { 8000.0, 256 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (makeEngine (c.rate)->controlBlockSize(), c.block) << c.rate;

    RoomEngine unprepared;
    EXPECT_EQ (unprepared.controlBlockSize(), 256);
    EXPECT_EQ (unprepared.currentSampleRate(), 48000.0);
}

TEST (RoomEngineTest, NeutralStereoPassesThroughBitIdenticalFromTheFirstBlock)
{
    auto e = makeEngine();
    setNeutral (e->params);
    const auto l = noise (1000, 1), r = noise (1000, 2);

    for (std::int64_t pos : { std::int64_t (0), std::int64_t (1000), std::int64_t (2000) })
    {
        const auto out = run (*e, l, &r, pos);
        EXPECT_TRUE (bitIdentical (out.l, l));
        EXPECT_TRUE (bitIdentical (out.r, r));
    }

    // In place, as a host hands the same buffers in and out.
    auto bl = l, br = r;
    e->process (bl.data(), br.data(), bl.data(), br.data(), int (bl.size()), 3000);
    EXPECT_TRUE (bitIdentical (bl, l));
    EXPECT_TRUE (bitIdentical (br, r));
}

TEST (RoomEngineTest, MonoWithBypassFullyOnIsMinus3dBOnBothChannels)
{
    auto e = makeEngine();
    e->params.bypass = 1;
    e->params.x = 0.7f;
    e->params.amount = 0.8f;
    const auto in = noise (700, 3);
    const auto out = run (*e, in, nullptr, 0);
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (out.l[i], in[i] * 0.70710677f) << i;
        ASSERT_EQ (out.r[i], in[i] * 0.70710677f) << i;
    }
}

TEST (RoomEngineTest, MidBlockStartRendersToTheBoundaryBeforeTheControlUpdate)
{
    // Muting is taken only at a control-block boundary of the host timeline, whatever the
    // block layout; a negative position finds its boundaries too.
    for (std::int64_t start : { std::int64_t (100), std::int64_t (-100), std::int64_t (256 * 1000 + 7) })
    {
        auto e = makeEngine();
        setNeutral (e->params);
        const std::vector<float> ones (64, 0.5f);
        run (*e, ones, &ones, start - 64); // initialises the engine

        e->params.monitor = 4;
        const std::vector<float> in (600, 0.5f);
        const auto out = run (*e, in, &in, start);

        std::int64_t toBoundary = ((start % 256) + 256) % 256;
        toBoundary = toBoundary == 0 ? 0 : 256 - toBoundary;
        for (std::int64_t i = 0; i < toBoundary; ++i)
            ASSERT_EQ (out.l[size_t (i)], 0.5f) << "start " << start << " sample " << i;
        EXPECT_LT (out.l[size_t (toBoundary)], 0.5f) << start;
        EXPECT_GT (out.l[size_t (toBoundary)], 0.49f) << start;
    }
}

TEST (RoomEngineTest, TheHostsBlockSizeDoesNotChangeWhatIsRendered)
{
    // The pieces between control updates are worked on as runs where that gives the same
    // samples: in blocks of one sample, of 100 and of 512 the output is the same to the bit.
    // The largest hall with the longest pre-delay fills the pre-delay line almost to its end.
    struct Case
    {
        const char* name;
        int room;
        float size, z, preDelayMs;
    };
    const Case cases[] = {
        { "tracking room", 0, 1.0f, 0.4f, 0.0f },
        { "largest hall, longest pre-delay", 5, 1.4f, 0.0f, 30.0f },
    };
    constexpr int total = 64 * 256; // long enough for the hall's tail to come in
    const auto inL = noise (total, 5), inR = noise (total, 6);
    for (const auto& c : cases)
    {
        const auto render = [&] (int hostBlock)
        {
            auto e = makeEngine();
            e->params.room = c.room;
            e->params.size = c.size;
            e->params.z = c.z;
            e->params.preDelayMs = c.preDelayMs;
            e->params.amount = 0.8f;
            Stereo out (total);
            for (int pos = 0; pos < total; pos += hostBlock)
            {
                const int n = std::min (hostBlock, total - pos);
                e->process (inL.data() + pos, inR.data() + pos, out.l.data() + pos, out.r.data() + pos, n, pos);
            }
            return out;
        };
        const Stereo reference = render (512);
        for (const int hostBlock : { 1, 100 })
        {
            const Stereo out = render (hostBlock);
            EXPECT_TRUE (bitIdentical (out.l, reference.l) && bitIdentical (out.r, reference.r)) << c.name << ", blocks of " << hostBlock;
        }
    }
}

TEST (RoomEngineTest, FirstBlockAfterPrepareUpdatesAtItsFirstSampleAndLongBlocksAtEveryBoundary)
{
    auto e = makeEngine();
    setNeutral (e->params);
    e->params.monitor = 4; // taken at once: everything jumps on the first update
    const std::vector<float> in (300, 0.5f);
    auto out = run (*e, in, &in, 77);
    for (float v : out.l)
        ASSERT_EQ (v, 0.0f);

    // Back to "Normal" inside one long block: the fade starts at the next boundary and lasts
    // four control blocks, settling at the updates inside the same block.
    e->params.monitor = 0;
    const std::vector<float> longIn (256 * 8, 0.5f);
    out = run (*e, longIn, &longIn, 377);
    const int boundary = 512 - 377;
    for (int i = 0; i < boundary; ++i)
        ASSERT_EQ (out.l[size_t (i)], 0.0f);
    EXPECT_GT (out.l[size_t (boundary)], 0.0f);
    EXPECT_LT (out.l[size_t (boundary + 512)], 0.35f);
    EXPECT_GT (out.l[size_t (boundary + 512)], 0.15f);
    EXPECT_EQ (out.l.back(), 0.5f);
}

TEST (RoomEngineTest, BypassFadesOverFourBlocksAndASecondSwitchWaitsForTheFifth)
{
    // Mono and muted: the processed output is 0 and the dry blend is 0.7071 x in, so the
    // output shows the blend o directly.
    auto e = makeEngine();
    e->params.monitor = 4;
    const std::vector<float> in (256, 1.0f);
    const float dry = 0.70710677f;
    const float processed = run (*e, in, nullptr, 0).l.back();
    ASSERT_EQ (processed, 0.0f);

    auto blendAt = [&] (float out) { return (out - processed) / (dry - processed); };
    std::vector<float> blend;
    for (int block = 1; block <= 12; ++block)
    {
        e->params.bypass = block == 1 ? 1 : 0; // on at block 1, off again at block 2
        const auto out = run (*e, in, nullptr, 256 * block);
        for (float v : out.l)
            blend.push_back (blendAt (v));
    }

    // Rising over blocks 1 to 4, nearly linear (the 1 ms follower lags a little).
    EXPECT_NEAR (blend[255], 0.25f, 0.08f);
    EXPECT_NEAR (blend[3 * 256 - 1], 0.75f, 0.08f);
    for (int i = 1; i < 4 * 256; ++i)
        ASSERT_GE (blend[size_t (i)], blend[size_t (i - 1)]);
    EXPECT_GT (blend[4 * 256 - 1], 0.95f);
    // The switch back is taken only at block 5 and fades down over four more.
    EXPECT_GT (blend[4 * 256 + 10], blend[4 * 256 - 1] - 0.02f);
    EXPECT_NEAR (blend[6 * 256 - 1], 0.5f, 0.08f);
    EXPECT_NEAR (blend.back(), 0.0f, 1e-5f);
}

TEST (RoomEngineTest, AChangeOfMonitorModeBeforeTheLastSettledDoesNotJump)
{
    auto e = makeEngine();
    setNeutral (e->params);
    const std::vector<float> in (256, 0.5f);
    run (*e, in, &in, 0);

    e->params.monitor = 4;
    auto out = run (*e, in, &in, 256);
    const float before = out.l.back();
    e->params.monitor = 0; // back before the fade ended
    out = run (*e, in, &in, 512);
    EXPECT_NEAR (out.l.front(), before, 0.002f);
    float largestStep = 0.0f;
    for (size_t i = 1; i < out.l.size(); ++i)
        largestStep = std::max (largestStep, std::abs (out.l[i] - out.l[i - 1]));
    EXPECT_LT (largestStep, 0.002f);
}

TEST (RoomEngineTest, NanAndOutOfRangeParametersRenderAsTheirClampedValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    EngineParams wild;
    wild.x = nan; wild.z = nan; wild.width = nan; wild.aim = nan; wild.air = nan;
    wild.erTrim = nan; wild.tailTrim = inf; wild.output = -inf; wild.size = nan; wild.bright = inf;
    wild.amount = inf; wild.seat = nan; wild.preDelayMs = nan;
    wild.room = 7; wild.array = 3; wild.monitor = 9; wild.eco = 2; wild.levelLock = 1;

    EngineParams tame = wild;
    tame.x = -1.0f; tame.z = 0.0f; tame.width = 0.0f; tame.aim = 0.0f; tame.air = 0.0f;
    tame.erTrim = -30.0f; tame.tailTrim = 6.0f; tame.output = -24.0f; tame.size = 0.7f; tame.bright = 1.0f;
    tame.amount = 1.0f; tame.seat = 0.0f; tame.preDelayMs = 0.0f;
    tame.room = 0; tame.array = 0; tame.monitor = 0; tame.eco = 0;

    auto a = makeEngine();
    auto b = makeEngine();
    a->params = wild;
    b->params = tame;
    const auto l = noise (4096, 5), r = noise (4096, 6);
    for (int block = 0; block < 4; ++block)
    {
        const auto outA = run (*a, l, &r, 4096 * block);
        const auto outB = run (*b, l, &r, 4096 * block);
        ASSERT_TRUE (bitIdentical (outA.l, outB.l)) << block;
        ASSERT_TRUE (bitIdentical (outA.r, outB.r)) << block;
        for (float v : outA.l)
            ASSERT_TRUE (std::isfinite (v));
    }
    EXPECT_EQ (a->readout().room, 0);
    EXPECT_EQ (a->readout().array, 0);
    EXPECT_TRUE (std::isfinite (a->readout().tailLevelDb));
    EXPECT_TRUE (std::isfinite (a->readout().extraPreDelayMs));
}

TEST (RoomEngineTest, RunawayOutputSilencesTheBlockAndTheNextStartsAfresh)
{
    for (float bad : { 10001.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        auto e = makeEngine();
        setNeutral (e->params);
        std::vector<float> in (256, 0.5f);
        run (*e, in, &in, 0);

        in[100] = bad;
        auto out = run (*e, in, &in, 256);
        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_EQ (out.l[i], 0.0f) << i;
            ASSERT_EQ (out.r[i], 0.0f) << i;
        }

        // Uninitialised again: a mute is taken at once, without its fade.
        e->params.monitor = 4;
        in[100] = 0.5f;
        out = run (*e, in, &in, 512 + 5);
        for (float v : out.l)
            ASSERT_EQ (v, 0.0f);
    }

    // Any sample of either output counts, the last of a block whose length is no multiple of
    // four among them.
    for (int bad = 0; bad < 7; ++bad)
        for (bool right : { false, true })
        {
            auto e = makeEngine();
            setNeutral (e->params);
            std::vector<float> l (7, 0.5f), r (7, 0.5f);
            run (*e, l, &r, 0);
            (right ? r : l)[size_t (bad)] = -20000.0f;
            const auto out = run (*e, l, &r, 7);
            for (size_t i = 0; i < l.size(); ++i)
            {
                ASSERT_EQ (out.l[i], 0.0f) << bad << " " << right << " " << i;
                ASSERT_EQ (out.r[i], 0.0f) << bad << " " << right << " " << i;
            }
        }

    // 10000 itself is within the limit.
    auto e = makeEngine();
    setNeutral (e->params);
    const std::vector<float> loud (64, 10000.0f);
    EXPECT_EQ (run (*e, loud, &loud, 0).l[10], 10000.0f);
}

TEST (RoomEngineTest, ZeroAmountOrBottomTrimShutsThatSendExactly)
{
    struct Case { const char* name; float amount, erTrim, tailTrim; bool erShut, tailShut; };
    const Case cases[] = {
        { "amount 0", 0.0f, 0.0f, 0.0f, true, true },
        { "reflections at -30 dB", 0.5f, -30.0f, 0.0f, true, false },
        { "tail at -30 dB", 0.5f, 0.0f, -30.0f, false, true },
        { "trims below the range", 0.5f, -90.0f, -90.0f, true, true },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->params.amount = c.amount;
        e->params.erTrim = c.erTrim;
        e->params.tailTrim = c.tailTrim;
        const auto in = noise (256, 7);
        run (*e, in, &in, 0);
        const auto& ro = e->readout();
        EXPECT_EQ (ro.erLevelDb == -200.0, c.erShut) << c.name;
        EXPECT_EQ (ro.tailSend0 == 0.0 && ro.tailSend1 == 0.0, c.tailShut) << c.name;
        EXPECT_EQ (ro.tailLevelDb == -200.0, c.tailShut) << c.name;
    }
}

TEST (RoomEngineTest, EcoHasNoTail)
{
    auto e = makeEngine();
    e->params.eco = 1;
    e->params.amount = 0.8f;
    const auto in = noise (256, 8);
    run (*e, in, &in, 0);
    EXPECT_EQ (e->readout().tailLevelDb, -200.0);
    EXPECT_EQ (e->readout().tailSend0, 0.0);
    EXPECT_EQ (e->readout().tailSend1, 0.0);
    EXPECT_GT (e->readout().erLevelDb, -60.0);
}

TEST (RoomEngineTest, RoomChangeWithTheTailRunningFadesItOutThenRebuildsIt)
{
    // Tail only: reflections trimmed off, direct muted by "Room Only".
    constexpr int block = 256;
    auto e = makeEngine();
    auto& p = e->params;
    setNeutral (p);
    p.amount = 1.0f;
    p.erTrim = -30.0f;
    p.monitor = 2;
    const auto l = noise (block, 11), r = noise (block, 12);

    std::int64_t pos = 0;
    auto energyOf = [&] (int blocks)
    {
        double sum = 0.0;
        for (int b = 0; b < blocks; ++b, pos += block)
        {
            const auto out = run (*e, l, &r, pos);
            for (int i = 0; i < block; ++i)
                sum += double (out.l[size_t (i)]) * out.l[size_t (i)] + double (out.r[size_t (i)]) * out.r[size_t (i)];
        }
        return sum;
    };

    const double before = energyOf (200);
    ASSERT_GT (before, 0.0);

    p.room = 3;
    // The fade-out lasts 0.35 s (16800 samples); blocks 0 .. 65 after the change contain it.
    const double fading = energyOf (66);
    EXPECT_LT (fading, before);

    // Right after the switch the old tail is gone and the new one starts from silence: its
    // shortest line (over 1500 samples) has not come round yet in these four blocks.
    const double afterSwitch = energyOf (4);
    EXPECT_LT (afterSwitch, 1e-6 * before / 200.0);

    const double rebuilt = energyOf (200);
    EXPECT_GT (rebuilt, 0.1 * before);
    EXPECT_EQ (e->readout().room, 3);
}

TEST (RoomEngineTest, RoomChangeLeavesTheDirectSoundUntouched)
{
    auto a = makeEngine();
    auto b = makeEngine();
    for (auto* e : { a.get(), b.get() })
    {
        setNeutral (e->params);
        e->params.amount = 1.0f;
        e->params.monitor = 3; // "Direct Only": the wet sum is multiplied by exactly 0
    }
    const auto l = noise (256, 13), r = noise (256, 14);
    for (int block = 0; block < 400; ++block)
    {
        if (block == 50)
            b->params.room = 4;
        const auto outA = run (*a, l, &r, 256 * block);
        const auto outB = run (*b, l, &r, 256 * block);
        ASSERT_TRUE (bitIdentical (outA.l, outB.l)) << block;
        ASSERT_TRUE (bitIdentical (outA.r, outB.r)) << block;
    }
}

TEST (RoomEngineTest, SwitchingBetweenMonoAndStereoReinitialises)
{
    auto e = makeEngine();
    setNeutral (e->params);
    const std::vector<float> in (256, 0.5f);
    run (*e, in, &in, 0);
    EXPECT_EQ (e->readout().channels, 2);

    // A mute requested with the switch is taken at once: everything jumps.
    e->params.monitor = 4;
    const auto out = run (*e, in, nullptr, 256);
    EXPECT_EQ (e->readout().channels, 1);
    EXPECT_EQ (out.l.front(), 0.0f);
    EXPECT_EQ (e->readout().pan1, e->readout().pan0);
}

TEST (RoomEngineTest, MaxRoomDecayCoversEveryRoomAtItsLargest)
{
    const double t = maxRoomDecay();
    EXPECT_GT (t, 1.0);
    EXPECT_LT (t, 20.0);
    EXPECT_EQ (t, maxRoomDecay());
}
