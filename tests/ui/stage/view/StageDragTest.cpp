/*
 * Checks the arithmetic behind moving sources on the stage: when a pointer movement counts as a
 * drag, how far a group may travel, how a room position becomes a placement, and how long a
 * keyboard step is. Placements run from -1 to 1 in x and from 0 to 1 in z. The cases are tables of
 * inputs and expected results, with NaN and far-outside input beside the ordinary values.
 */
#include "ui/stage/view/StageDrag.h"
#include "ui/stage/view/StagePlacement.h"

#include "engine/EngineProbe.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;

TEST (StageDrag, ThresholdIsThreeWholePixels)
{
    struct Case { float dx, dy; bool drags; };
    // The length is rounded before it is compared, with halves going to the even number: 2.5
    // becomes 2 and stays a click, 2.6 becomes 3 and drags.
    const Case cases[] {
        { 2.0f, 0.0f, false }, { 1.4f, 1.4f, false }, { 2.5f, 0.0f, false }, // 2.5 rounds to 2
        { 2.6f, 0.0f, true },  { 0.0f, -3.0f, true }, { 2.2f, 2.2f, true },  // 3.11
        { 3.5f, 0.0f, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StageDrag::passesThreshold (c.dx, c.dy), c.drags) << c.dx << ", " << c.dy;
}

TEST (StageDrag, GroupStopsWhenItsOutermostSourceReachesAnEdge)
{
    StageDrag drag;
    drag.anchorX = 0.0f;
    drag.anchorZ = 0.5f;
    // The highest x, the lowest x and both z extremes belong to different sources, so a clamp that
    // looked at one source alone would fail.
    drag.starts = { { {}, 0.0f, 0.5f }, { {}, 0.6f, 0.2f }, { {}, -0.3f, 0.9f } };

    struct Case { float x, z, dx, dz; };
    const Case cases[] {
        { 0.2f, 0.55f, 0.2f, 0.05f },  // inside: the pointer's offset
        { 1.0f, 0.5f, 0.4f, 0.0f },    // right wall: 0.6 + 0.4 = 1
        { -1.0f, 0.5f, -0.7f, 0.0f },  // left wall: -0.3 - 0.7 = -1
        { 0.0f, 1.0f, 0.0f, 0.1f },    // back: 0.9 + 0.1 = 1
        { 0.0f, 0.0f, 0.0f, -0.2f },   // front: 0.2 - 0.2 = 0
    };
    for (const auto& c : cases)
    {
        float dx = 0.0f, dz = 0.0f;
        drag.clampedOffset (c.x, c.z, dx, dz);
        EXPECT_NEAR (dx, c.dx, 1e-6f) << c.x << ", " << c.z;
        EXPECT_NEAR (dz, c.dz, 1e-6f) << c.x << ", " << c.z;
    }

    // Starting from 1 proves that a NaN pointer writes zeros and does not just leave the outputs
    // alone.
    float dx = 1.0f, dz = 1.0f;
    drag.clampedOffset (std::nanf (""), std::nanf (""), dx, dz);
    EXPECT_EQ (dx, 0.0f);
    EXPECT_EQ (dz, 0.0f);
}

TEST (StagePlacement, PlacementInvertsTheEnginesDepthAndWidth)
{
    for (int room = 0; room < 6; ++room)
    {
        const auto model = sennwick::engine::probeRoomModel ({ room, 0, 100.0f, 0.0f, 45.0f, 30.0f });
        for (float z : { 0.0f, 0.25f, 0.8f, 1.0f })
            for (float x : { -1.0f, 0.0f, 0.4f })
            {
                const double rx = model.layout.centreX + x * model.layout.halfWidth;
                // depthCoordinate goes from z to room depth and placementAt must bring it back.
                const auto p = placementAt (model, rx, model.depthCoordinate (z));
                EXPECT_NEAR (p.x, x, 1e-5f) << "room " << room;
                EXPECT_NEAR (p.z, z, 1e-5f) << "room " << room;
            }
        const auto outside = placementAt (model, 1.0e9, -1.0e9);
        EXPECT_EQ (outside.x, 1.0f);
        EXPECT_EQ (outside.z, 0.0f);
        const auto nan = placementAt (model, std::nan (""), std::nan (""));
        EXPECT_TRUE (std::isfinite (nan.x) && std::isfinite (nan.z));
    }
}

TEST (StagePlacement, NudgeSteps)
{
    EXPECT_FLOAT_EQ (nudgeStepMetres (false, false), 0.1f);
    EXPECT_FLOAT_EQ (nudgeStepMetres (true, false), 0.01f);
    EXPECT_FLOAT_EQ (nudgeStepMetres (false, true), 0.5f);
    EXPECT_FLOAT_EQ (nudgeStepMetres (true, true), 0.01f) << "Shift wins";
}
