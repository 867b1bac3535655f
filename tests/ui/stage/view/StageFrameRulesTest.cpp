/*
 * Pins down the small numeric rules that a stage frame is built from: the time step, the glow's
 * target and easing, the area to repaint and the fade of a held picture. The time step feeds
 * glowRetention, whose result easeGlow uses to move a glow towards the value from glowTarget. Odd
 * clocks and NaN levels must give harmless numbers, since a glow carries over from one frame to
 * the next.
 */
#include "ui/stage/view/StageFrameRules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sennwick::ui;

TEST (StageFrameRules, FrameStepFirstFramePauseAndBackwardsClock)
{
    struct Case { double now, last, dt; };
    const Case cases[] {
        { 5.0, -1.0, 1.0 / 60.0 },      // first frame
        { 5.0, 4.99, 0.01 },
        { 12.0, 4.0, 0.1 },             // a pause of seconds counts as 0.1 s
        { 4.0, 5.0, 0.0 },              // a clock that goes backwards
        { 5.0, 5.0, 0.0 },
        { std::nan (""), 1.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (frameStep (c.now, c.last), c.dt, 1e-12) << c.now << " after " << c.last;
}

TEST (StageFrameRules, GlowTargetsFollowLevelAndBypass)
{
    struct Case { float level; bool bypassed; float target; };
    // The ramp runs from -50 to -10: a level of -30 is 20 of those 40 steps up, hence 0.5. Bypass
    // and NaN both give darkness.
    const Case cases[] {
        { -50.0f, false, 0.0f }, { -80.0f, false, 0.0f }, { -30.0f, false, 0.5f },
        { -10.0f, false, 1.0f }, { 6.0f, false, 1.0f },   { -10.0f, true, 0.0f },
        { std::nanf (""), false, 0.0f },
    };
    for (const auto& c : cases)
    {
        sennwick::stage::Source s;
        s.level = c.level;
        s.bypassed = c.bypassed;
        EXPECT_FLOAT_EQ (glowTarget (s), c.target) << c.level << (c.bypassed ? " bypassed" : "");
    }
}

TEST (StageFrameRules, GlowCoversAboutAThirdPerFrameAndSnapsAtTheEnd)
{
    const float k = glowRetention (1.0 / 60.0);
    const float first = easeGlow (0.0f, 1.0f, k);
    EXPECT_NEAR (first, 0.31f, 0.005f);
    // The second step covers the same share of what is left: about 0.31 of the remaining 0.69, or
    // 0.21.
    EXPECT_NEAR (easeGlow (first, 1.0f, k) - first, (1.0f - first) * first, 1e-5f);

    float g = 0.0f;
    int frames = 0;
    // Pure easing would only approach 1, so the exact comparison relies on the final snap; the
    // frame limit ends the loop if that snap is lost.
    while (g != 1.0f && frames < 1000)
    {
        g = easeGlow (g, 1.0f, k);
        ++frames;
    }
    EXPECT_EQ (g, 1.0f) << "the glow lands exactly on its target";
    EXPECT_EQ (easeGlow (0.5f, 0.5f, glowRetention (0.0)), 0.5f);
}

TEST (StageFrameRules, ChangedPictureAreasBecomeWholeComponentPixelsWithAMargin)
{
    struct Case { juce::Rectangle<int> picture; float scale; juce::Rectangle<int> component; };
    // Edges are divided by the scale, rounded outwards, widened by one pixel and clipped to 100 x
    // 50. In the second case 5.5 to 7 becomes 5 to 7, then 4 to 8, so the width is 4.
    const Case cases[] {
        { { 10, 20, 30, 20 }, 1.0f, { 9, 19, 32, 22 } },
        { { 11, 21, 3, 3 }, 2.0f, { 4, 9, 4, 4 } },       // 5.5 .. 7 across, 10.5 .. 12 down
        { { 0, 0, 4, 4 }, 1.0f, { 0, 0, 5, 5 } },         // clipped at the top left
        { { 95, 45, 20, 20 }, 1.0f, { 94, 44, 6, 6 } },   // clipped at the component's edges
        { { 200, 200, 4, 4 }, 1.0f, {} },                 // outside
    };
    for (const auto& c : cases)
        EXPECT_EQ (componentRepaintArea (c.picture, c.scale, 100, 50), c.component) << c.picture.toString();
}

TEST (StageFrameRules, HeldPictureFadesOverAQuarterSecond)
{
    EXPECT_FLOAT_EQ (heldPictureOpacity (0.0), 1.0f);
    EXPECT_FLOAT_EQ (heldPictureOpacity (0.125), 0.5f);
    EXPECT_FLOAT_EQ (heldPictureOpacity (0.25), 0.0f);
    EXPECT_FLOAT_EQ (heldPictureOpacity (-1.0), 1.0f);
}
