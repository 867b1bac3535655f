/*
 * Renders still placements through an EngineProbe and checks the numbers it reports. A ProbeSource
 * and a ProbeStage go in, and an EngineReadout, a level correction or a room model comes out. One
 * probe object is reused between calls, so a result must depend on the arguments and not on what
 * was rendered before.
 */
#include "engine/EngineProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

using namespace sennwick::engine;

namespace
{
// Compares the raw bytes, so floats must match bit for bit and equal NaN patterns count as equal,
// which == would deny.
bool sameReadout (const EngineReadout& a, const EngineReadout& b)
{
    return std::memcmp (&a, &b, sizeof (EngineReadout)) == 0;
}
} // namespace

TEST (EngineProbeTest, ProbesDoNotInfluenceEachOther)
{
    auto probe = std::make_unique<EngineProbe>();
    ProbeStage stage;
    stage.room = 5;
    ProbeSource a;
    a.x = -0.4f;
    a.z = 0.5f;
    a.width = 60.0f;
    ProbeSource b;
    b.x = 0.9f;
    b.z = 0.1f;
    b.stereo = 0;

    const EngineReadout first = probePlacement (*probe, a, stage);
    // A different source and a level measurement run in between; smoothing or delay memory left by
    // them would change the repeat of the first placement.
    probePlacement (*probe, b, stage);
    probeLevelLockDb (*probe, b, stage);
    const EngineReadout again = probePlacement (*probe, a, stage);
    EXPECT_TRUE (sameReadout (first, again));
    EXPECT_EQ (first.room, 5);
    EXPECT_EQ (first.channels, 2);
}

TEST (EngineProbeTest, LevelLockIsZeroAtTheFrontCentreAndPositiveBehind)
{
    auto probe = std::make_unique<EngineProbe>();
    const ProbeStage stage;
    ProbeSource front;
    EXPECT_EQ (probeLevelLockDb (*probe, front, stage), 0.0f);

    ProbeSource back;
    back.z = 1.0f;
    // Moving the source from the default position to z = 1 must call for a boost, limited to 24
    // dB.
    const float correction = probeLevelLockDb (*probe, back, stage);
    EXPECT_GT (correction, 0.0f);
    EXPECT_LE (correction, 24.0f);
}

TEST (EngineProbeTest, MonoSourceHasOneChannelAndOnePan)
{
    auto probe = std::make_unique<EngineProbe>();
    ProbeSource mono;
    mono.x = 0.5f;
    mono.stereo = 0;
    const auto ro = probePlacement (*probe, mono, ProbeStage {});
    EXPECT_EQ (ro.channels, 1);
    EXPECT_EQ (ro.pan1, ro.pan0);
}

TEST (EngineProbeTest, StageAndModelFollowTheEnginesOwnClamps)
{
    // Out-of-range rooms render as room 0 and arrays as array 0, as the engine hears them.
    EXPECT_EQ (makeProbeStage (9.0, 0.0, 100, 0, 45, 30).room, 0);
    EXPECT_EQ (makeProbeStage (-3.0, 0.0, 100, 0, 45, 30).room, 0);
    // Values in range go to the nearest index: 4.6 becomes room 5 and 1.4 becomes array 1.
    EXPECT_EQ (makeProbeStage (4.6, 1.4, 100, 0, 45, 30).room, 5);
    EXPECT_EQ (makeProbeStage (4.6, 1.4, 100, 0, 45, 30).array, 1);
    EXPECT_EQ (makeProbeStage (2.0, 7.0, 100, 0, 45, 30).array, 0);
    EXPECT_EQ (makeProbeStage (std::numeric_limits<double>::quiet_NaN(), 0.0, 100, 0, 45, 30).room, 0);

    auto probe = std::make_unique<EngineProbe>();
    ProbeStage wild;
    wild.room = 9;
    wild.size = 500.0f;
    wild.bright = -300.0f;
    const auto model = probeRoomModel (wild);
    EXPECT_EQ (model.roomIndex, 0);
    // The limit is applied in float, and 1.4f widened to double is not the same number as 1.4.
    EXPECT_EQ (model.size, double (1.4f));
    EXPECT_EQ (model.brightness, -1.0);

    // The drawn model is the heard one: the probe engine's readout agrees with it.
    const auto ro = probePlacement (*probe, ProbeSource {}, wild);
    EXPECT_EQ (ro.room, model.roomIndex);
    EXPECT_NEAR (ro.midDecaySeconds, (model.decaySeconds[2] + model.decaySeconds[3]) / 2.0, 1e-6);

    ProbeStage nanStage;
    // NaN must come out as the usable size 0.7, since it would otherwise spread through the
    // arithmetic of the model.
    nanStage.size = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (probeRoomModel (nanStage).size, double (0.7f));
}
