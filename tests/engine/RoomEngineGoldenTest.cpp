/*
 * Plays ten fixed cases through a new RoomEngine each and compares a 64-bit hash of what comes out
 * with a recorded number. For each case, render sets the parameters, feeds fixed noise block by
 * block and folds the left samples, the right samples and the readout into one running Fnv state.
 * Because that state depends on the order of its input, reordering the hashed fields or blocks
 * changes the result even when the sound stays the same.
 */
#include "engine/RoomEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace sennwick::engine;

namespace
{
/** 64-bit FNV-1a over raw bytes. */
struct Fnv
{
    std::uint64_t h = 0xcbf29ce484222325ull;

    void bytes (const void* data, std::size_t n) noexcept
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < n; ++i)
        {
            // FNV-1a mixes the byte in before it multiplies; swapping these two steps would give a
            // different hash and invalidate every recorded value.
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }

    // Hashes the object's own bytes, so the type counts: an int adds four bytes and a double
    // eight, and 0.0 and -0.0 differ. Types with padding must be passed member by member, as point
    // does.
    template <typename T>
    void value (T v) noexcept { bytes (&v, sizeof (v)); }

    void point (const Point3& p) noexcept
    {
        value (p.x);
        value (p.y);
        value (p.z);
    }
};

/** The readout fields field by field (the struct has padding). */
void hashReadout (Fnv& f, const EngineReadout& r)
{
    for (int v : { r.room, r.array, r.channels, r.tailPreDelaySamples, r.imageCount, r.tapCount, r.firstOrderCount })
        f.value (v);
    for (double v : { r.distance, r.frontDistance, r.azimuthDeg, r.pan0, r.pan1, r.directGainDb, r.levelLockDb, r.airLossDb,
                      r.nearFieldDb, r.aimGainDb, r.drrDb, r.drrRawDb, r.firstReflectionMs, r.extraPreDelayMs, r.erLevelDb,
                      r.tailLevelDb, r.midDecaySeconds, r.criticalDistance, r.tailSend0, r.tailSend1 })
        f.value (v);
    f.point (r.sourcePosition);
    f.point (r.listenerPosition);
    // Each slot goes in whatever firstOrderCount says, so slots not in use must also hold the same
    // bytes on every run. The levels are read with the index of the points and need at least as
    // many entries.
    for (std::size_t i = 0; i < r.firstOrderPoints.size(); ++i)
    {
        f.point (r.firstOrderPoints[i]);
        f.value (r.firstOrderLevelsDb[i]);
    }
}

/** A fixed noise from a linear congruential generator, the same on every library. */
std::vector<float> noise (int n, std::uint32_t seed)
{
    std::vector<float> v (static_cast<std::size_t> (n));
    for (auto& x : v)
    {
        // Unsigned arithmetic wraps modulo 2^32, which gives the generator its modulus.
        seed = seed * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, 0 to 16777215, shifts them to -8388608 to 8388607 and divides
        // by 16777216, giving -0.5 up to just below 0.5. Integers of this size fit a float
        // exactly, so nothing is rounded.
        x = float (std::int32_t (seed >> 8) - (1 << 23)) / float (1 << 24);
    }
    return v;
}

enum class Motion { none, xz, seatWidthAim, sizeBright, roomAndArraySwitch };

struct Case
{
    const char* name;
    int room, array, eco;
    bool stereo;
    Motion motion;
    std::uint8_t levelLock;
    int hostBlock;
    std::uint64_t expected;
};

/** Renders 48 control blocks of the case and hashes every output sample's bytes and the
    readout after every host block. */
std::uint64_t render (const Case& c)
{
    constexpr double rate = 48000.0;
    constexpr int total = 48 * 256;
    auto e = std::make_unique<RoomEngine>();
    e->prepare (rate, c.hostBlock);
    auto& p = e->params;
    p.room = c.room;
    p.array = c.array;
    p.eco = c.eco;
    p.levelLock = c.levelLock;
    p.amount = 0.6f;
    p.x = -0.3f;
    p.z = 0.4f;
    p.width = 0.7f;

    const auto inL = noise (total, 11), inR = noise (total, 23);
    std::vector<float> outL (static_cast<std::size_t> (c.hostBlock)), outR (outL.size());
    Fnv f;
    for (int pos = 0, block = 0; pos < total; pos += c.hostBlock, ++block)
    {
        // Motion is sampled once at the start of each host block and held through it, so hostBlock
        // also sets how coarse the parameter steps are.
        const double t = double (pos) / rate;
        switch (c.motion)
        {
            case Motion::none: break;
            case Motion::xz:
                p.x = float (0.8 * std::sin (7.0 * t));
                p.z = float (0.5 + 0.45 * std::sin (3.0 * t));
                break;
            case Motion::seatWidthAim:
                p.x = float (0.6 * std::sin (5.0 * t));
                p.seat = float (0.5 + 0.5 * std::sin (4.0 * t));
                p.width = float (0.5 + 0.5 * std::cos (6.0 * t));
                p.aim = float (0.5 + 0.5 * std::sin (9.0 * t));
                break;
            case Motion::sizeBright:
                p.z = float (0.5 + 0.45 * std::sin (3.0 * t));
                p.size = float (1.05 + 0.35 * std::sin (8.0 * t));
                p.bright = float (std::sin (5.0 * t));
                break;
            case Motion::roomAndArraySwitch:
                p.x = float (0.8 * std::sin (7.0 * t));
                // With room 0, array 0 and blocks of 256, blocks 0 to 15 play room 0, blocks 16 to
                // 47 room 5, and array 1 takes over from block 32.
                p.room = block < 16 ? c.room : 5 - c.room;
                p.array = block < 32 ? c.array : (c.array + 1) % 3;
                break;
        }
        // Blocks of 100 do not divide 12288: after 122 full blocks the last one has 88 samples.
        // Only those n samples are hashed, as the rest of the buffers still holds the previous
        // block.
        const int n = std::min (c.hostBlock, total - pos);
        e->process (inL.data() + pos, c.stereo ? inR.data() + pos : nullptr, outL.data(), outR.data(), n, pos);
        f.bytes (outL.data(), std::size_t (n) * sizeof (float));
        f.bytes (outR.data(), std::size_t (n) * sizeof (float));
        hashReadout (f, e->readout());
    }
    return f.h;
}
} // namespace

// The engine's exact output in representative settings: any change to the arithmetic of the
// path computation, the reflections or the tail shows here. A deliberate change of the sound
// records new values.
TEST (RoomEngineGoldenTest, RepresentativeSettingsRenderTheirRecordedBytes)
{
    const Case cases[] = {
        { "tracking static",              0, 0, 0, true,  Motion::none,               0, 256, 0xb96224e632f709daull },
        { "tracking moving spaced",       0, 1, 0, true,  Motion::xz,                 0, 256, 0x1e69db81fc68f8deull },
        { "tracking moving xy mono",      0, 2, 0, false, Motion::xz,                 0, 256, 0xcfdb12185991714bull },
        { "hall static eco",              5, 0, 1, true,  Motion::none,               0, 256, 0x8fd555ee5cfcea89ull },
        { "hall moving",                  5, 0, 0, true,  Motion::xz,                 0, 256, 0xdbbdec99ee986c2aull },
        { "hall moving spaced eco lock",  5, 1, 1, true,  Motion::xz,                 1, 256, 0x034ec02862f54d25ull },
        { "hall moving xy odd blocks",    5, 2, 0, true,  Motion::xz,                 0, 100, 0xf5e59f623e43e6e8ull },
        { "hall seat width aim",          5, 0, 0, true,  Motion::seatWidthAim,       1, 256, 0x7939805611112a2eull },
        { "chamber size bright",          3, 1, 0, true,  Motion::sizeBright,         1, 256, 0x345a393c633e9db3ull },
        { "tracking to hall, new array",  0, 0, 0, true,  Motion::roomAndArraySwitch, 0, 256, 0x186ecfa140032b65ull },
    };
    for (const auto& c : cases)
        EXPECT_EQ (render (c), c.expected) << c.name;
}
