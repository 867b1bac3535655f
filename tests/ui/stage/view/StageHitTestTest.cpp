#include "ui/stage/view/StageHitTest.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;

namespace
{
SourceView viewAt (double x, double y, float width, bool stereo)
{
    SourceView v;
    v.readout.sourcePosition = { x, y, 1.5 };
    v.source.width = width;
    v.source.stereoInput = stereo;
    return v;
}
} // namespace

TEST (StageHitTest, FootprintNearestWinsAndWidthWidensIt)
{
    // Radii with the room look: mono 0.55 m, full-width stereo 0.9 m.
    const auto look = roomLook (nullptr);
    const std::vector<SourceView> views { viewAt (0.0, 0.0, 100.0f, false), viewAt (1.0, 0.0, 100.0f, true),
                                          viewAt (1.0, 0.0, 100.0f, true) };
    struct Case { double x, y; int hit; };
    const Case cases[] {
        { 0.1, 0.0, 0 }, { 0.54, 0.0, 1 },  // 0.54 from the first, 0.46 from the second
        { -0.56, 0.0, -1 }, { 1.85, 0.0, 1 }, // inside the wide one only; the first of equals wins
        { 1.0, 0.95, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nearestFootprint (views, c.x, c.y, look), c.hit) << c.x << ", " << c.y;
}

TEST (StageHitTest, UprightWithinTenPixelsNearestFirst)
{
    const std::vector<UprightSegment> segments {
        juce::Line<float> (100.0f, 200.0f, 100.0f, 100.0f), std::nullopt,
        juce::Line<float> (115.0f, 200.0f, 115.0f, 100.0f), juce::Line<float> (300.0f, 50.0f, 300.0f, 50.0f),
    };
    struct Case { float x, y; int hit; };
    const Case cases[] {
        { 104.0f, 150.0f, 0 }, { 109.0f, 150.0f, 2 }, { 107.5f, 150.0f, 0 }, // equal: the first
        { 100.0f, 211.0f, -1 }, { 100.0f, 209.0f, 0 },  // beyond the floor point's end
        { 305.0f, 50.0f, 3 }, { 310.0f, 50.0f, -1 },   // a segment of one point; strictly below 10
    };
    for (const auto& c : cases)
        EXPECT_EQ (nearestUpright (segments, { c.x, c.y }), c.hit) << c.x << ", " << c.y;
}
