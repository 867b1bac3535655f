#include "engine/RoomEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace sennwick::engine
{
// Reads the path computation's own lists and reruns it for the tests below.
struct RoomEngineTestAccess
{
    static const ReflectionList& reflections (const RoomEngine& e) { return e.reflectionList; }
    static void recompute (RoomEngine& e) { e.recompute (false, false); }
};
} // namespace sennwick::engine

using namespace sennwick::engine;

namespace
{
constexpr double fs = 48000.0;

std::unique_ptr<RoomEngine> makeEngine()
{
    auto e = std::make_unique<RoomEngine>();
    e->prepare (fs, 512);
    return e;
}

std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> v (static_cast<std::size_t> (n));
    for (auto& x : v)
        x = d (rng);
    return v;
}

// Renders a stereo input in 256-sample blocks; returns both outputs.
std::pair<std::vector<float>, std::vector<float>> render (RoomEngine& e, const std::vector<float>& l, const std::vector<float>* r,
                                                          std::int64_t& position)
{
    std::vector<float> outL (l.size()), outR (l.size());
    for (std::size_t at = 0; at < l.size(); at += 256)
    {
        const int n = int (std::min<std::size_t> (256, l.size() - at));
        e.process (l.data() + at, r != nullptr ? r->data() + at : nullptr, outL.data() + at, outR.data() + at, n, position);
        position += n;
    }
    return { outL, outR };
}

bool sameTaps (const ReflectionList& a, const ReflectionList& b)
{
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i)
    {
        const auto &x = a.taps[std::size_t (i)], &y = b.taps[std::size_t (i)];
        if (x.key != y.key || x.delay != y.delay || x.gain != y.gain || x.unit != y.unit || x.channel != y.channel)
            return false;
    }
    return std::memcmp (a.units.data(), b.units.data(), sizeof (a.units)) == 0;
}

// K-weighted energy of a mono-in impulse response at the analysis bands, over both outputs.
double weightedEnergy (const std::vector<float>& l, const std::vector<float>& r)
{
    double sum = 0.0;
    for (std::size_t b = 0; b < kAnalysisBands.size(); ++b)
    {
        std::complex<double> hl, hr;
        for (std::size_t n = 0; n < l.size(); ++n)
        {
            const auto z = std::polar (1.0, -2.0 * std::numbers::pi * kAnalysisBands[b] * double (n) / fs);
            hl += double (l[n]) * z;
            hr += double (r[n]) * z;
        }
        sum += kLoudnessWeights[b] * (std::norm (hl) + std::norm (hr));
    }
    return sum;
}
} // namespace

TEST (PathComputation, UnmovedSourceGivesIdenticalKeySortedLists)
{
    for (int room = 0; room < 6; ++room)
    {
        auto e = makeEngine();
        e->params.room = room;
        e->params.x = -0.4f;
        e->params.z = 0.7f;
        e->params.amount = 0.5f;
        std::int64_t position = 0;
        const auto in = noise (512, 1);
        render (*e, in, &in, position);

        const ReflectionList first = RoomEngineTestAccess::reflections (*e);
        ASSERT_GT (first.count, 0);
        for (int i = 1; i < first.count; ++i)
            EXPECT_LT (first.taps[std::size_t (i - 1)].key, first.taps[std::size_t (i)].key) << room;

        RoomEngineTestAccess::recompute (*e);
        EXPECT_TRUE (sameTaps (first, RoomEngineTestAccess::reflections (*e))) << room;

        // A separate engine at the same place builds the same list.
        auto other = makeEngine();
        other->params = e->params;
        std::int64_t otherPosition = 0;
        render (*other, in, &in, otherPosition);
        EXPECT_TRUE (sameTaps (first, RoomEngineTestAccess::reflections (*other))) << room;

        // The Concert Hall has second-order paths only: its units 2 and 5 stay empty.
        if (room == 5)
        {
            for (int i = 0; i < first.count; ++i)
                EXPECT_TRUE (first.taps[std::size_t (i)].unit != 2 && first.taps[std::size_t (i)].unit != 5);
        }
    }
}

TEST (PathComputation, FrontCentreReadout)
{
    auto e = makeEngine();
    e->params.x = 0.0f;
    e->params.z = 0.0f;
    e->params.width = 0.0f;
    e->params.amount = 0.3f;
    std::int64_t position = 0;
    const auto in = noise (256, 2);
    render (*e, in, &in, position);
    const EngineReadout& r = e->readout();
    EXPECT_EQ (r.pan0, 0.0);
    EXPECT_EQ (r.pan1, 0.0);
    EXPECT_EQ (r.directGainDb, 0.0);
    EXPECT_EQ (r.airLossDb, 0.0);
    EXPECT_GT (r.firstReflectionMs, 0.0);
    EXPECT_EQ (r.tapCount, RoomEngineTestAccess::reflections (*e).count);
    EXPECT_GT (r.firstOrderCount, 0);
    EXPECT_LE (r.firstOrderCount, 7);
}

TEST (PathComputation, LevelLockHoldsTheWeightedLoudnessOfTheFront)
{
    // Direct path only (amount 0), so the rendered impulse response is the whole sound and
    // its K-weighted energy can be measured exactly.
    const auto measure = [] (int room, float x, float z, bool lock)
    {
        auto e = makeEngine();
        e->params.room = room;
        e->params.x = x;
        e->params.z = z;
        e->params.amount = 0.0f;
        e->params.levelLock = lock ? 1 : 0;
        std::vector<float> impulse (4096, 0.0f);
        impulse[0] = 1.0f;
        std::int64_t position = 0;
        const auto [l, r] = render (*e, impulse, nullptr, position);
        return std::pair { weightedEnergy (l, r), e->readout().levelLockDb };
    };

    for (int room : { 0, 2, 5 })
    {
        const auto [front, frontLock] = measure (room, 0.0f, 0.0f, true);
        EXPECT_NEAR (frontLock, 0.0, 1e-9);
        for (auto [x, z] : { std::pair { 0.0f, 1.0f }, std::pair { 0.8f, 0.9f }, std::pair { -0.6f, 0.5f } })
        {
            const auto [unlocked, none] = measure (room, x, z, false);
            const auto [locked, lockDb] = measure (room, x, z, true);
            EXPECT_EQ (none, 0.0);
            EXPECT_LT (unlocked, front);
            EXPECT_GT (lockDb, 0.0);
            EXPECT_NEAR (10.0 * std::log10 (locked / front), 0.0, 0.01) << room << " " << x << " " << z;
        }
    }
}

TEST (PathComputation, RoomChangeSilencesTheTailAndRebuildsIt)
{
    // Reflections off: A is direct + tail, D the same with the tail trimmed off, so A - D
    // is the tail alone. Both switch from the Tracking Room to the Club.
    const int total = int (2.0 * fs);
    const int switchAt = int (0.5 * fs) / 256 * 256;
    const auto inL = noise (total, 3), inR = noise (total, 4);

    const auto run = [&] (float tailTrim, int firstRoom, bool switchRoom)
    {
        auto e = makeEngine();
        e->params.amount = 0.8f;
        e->params.erTrim = -30.0f;
        e->params.tailTrim = tailTrim;
        e->params.room = firstRoom;
        std::int64_t position = 0;
        std::vector<float> l, r;
        const std::vector<float> headL (inL.begin(), inL.begin() + switchAt), headR (inR.begin(), inR.begin() + switchAt);
        const std::vector<float> restL (inL.begin() + switchAt, inL.end()), restR (inR.begin() + switchAt, inR.end());
        auto [l1, r1] = render (*e, headL, &headR, position);
        if (switchRoom)
            e->params.room = 2;
        auto [l2, r2] = render (*e, restL, &restR, position);
        l1.insert (l1.end(), l2.begin(), l2.end());
        return l1;
    };

    const auto withTail = run (0.0f, 0, true);
    const auto directOnly = run (-30.0f, 0, true);
    const auto directInClub = run (-30.0f, 2, false);

    const auto energy = [] (const std::vector<float>& a, const std::vector<float>* b, int from, int to)
    {
        double e = 0.0;
        for (int i = from; i < to; ++i)
        {
            const double v = double (a[std::size_t (i)]) - (b != nullptr ? double ((*b)[std::size_t (i)]) : 0.0);
            e += v * v;
        }
        return e / (to - from);
    };

    const int fadeOut = int (0.35 * fs);
    const double before = energy (withTail, &directOnly, switchAt - 4096, switchAt);
    // The units switch at the end of the fade-out; the Club's shortest line is 857 samples.
    const double silent = energy (withTail, &directOnly, switchAt + fadeOut + 64, switchAt + fadeOut + 800);
    const double rebuilt = energy (withTail, &directOnly, total - 8192, total);
    EXPECT_GT (before, 1e-6);
    EXPECT_LT (silent, before * 1e-4); // the new room starts from empty memory: no burst of the old one
    EXPECT_GT (rebuilt, before * 0.05);

    // The direct path is not faded by the room change: soon after it, it is the Club's.
    EXPECT_LT (energy (directOnly, &directInClub, switchAt + 2048, total), energy (directInClub, nullptr, switchAt + 2048, total) * 1e-6);
}
