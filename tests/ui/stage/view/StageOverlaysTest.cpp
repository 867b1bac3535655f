#include "ui/stage/view/StageOverlays.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;

namespace
{
/** A camera straight above the room: 50 picture pixels per metre, world (0, 0) at the centre
    of a 1000 x 600 picture, world y up the picture. */
StageCamera cameraFromAbove()
{
    StageCameraSpec spec;
    spec.ortho = true;
    spec.orthoScale = 20.0;
    spec.worldToCamera = { { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, -10 }, { 0, 0, 0, 1 } } };
    return StageCamera::build (spec, 1000, 600, 1000, 600, 1.0f);
}

class StageOverlaysTest : public ::testing::Test
{
protected:
    StageOverlaysTest()
    {
        scene.geometry.camera = &camera;
        scene.look = roomLook (nullptr);
        scene.listener = { 0.0, -4.0, 1.5 };
        scene.roomHeight = 4.0;
        scene.textScale = 1000.0f / 1440.0f;
        mark.name = "Vocal";
        mark.x = 2.0;
        mark.y = 2.0;
        mark.height = 1.5;
        mark.colour = 0xffffb38a;
        mark.glow = 1.0f;
        mark.reflectionCount = 1;
        mark.reflections[0] = { -3.0, 0.0, 1.5, -6.0 };
        mark.distance = 6.3;
        mark.drr = 1.4;
    }

    juce::Image paint (const std::vector<OverlayMark>& marks, const std::vector<LinkSegment>& links = {})
    {
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        paintStageOverlays (g, marks, links, scene);
        return image;
    }

    static int litPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.05f)
                    ++n;
        return n;
    }

    StageCamera camera = cameraFromAbove();
    OverlayScene scene;
    OverlayMark mark;
};
} // namespace

TEST_F (StageOverlaysTest, SelectedSourceGetsRingRaysAndLabel)
{
    mark.selected = true;
    const auto image = paint ({ mark });
    // The ring: radius 0.55 + 0.08 m = 31.5 px around (600, 200).
    EXPECT_GT (image.getPixelAt (631, 200).getBrightness(), 0.3f) << "ring, right";
    EXPECT_GT (image.getPixelAt (600, 168).getBrightness(), 0.3f) << "ring, top";
    EXPECT_LT (image.getPixelAt (615, 215).getBrightness(), 0.05f) << "inside the ring is clear";
    // The ray from the source to the reflection at (-3, 0): its midpoint (-0.5, 1) is (475, 250).
    EXPECT_GT (litPixels (image, { 470, 245, 10, 10 }), 0) << "ray";
    // The label to the right of the anchor: 18F = 12.5 px.
    EXPECT_GT (litPixels (image, { 612, 180, 100, 40 }), 10) << "label";
}

TEST_F (StageOverlaysTest, RaysAreaHoldsEveryPixelTheRaysAndRingDrawAndAClipAnywhereDrawsTheSame)
{
    struct Case { bool selected, hovered, showAll; };
    for (const auto c : { Case { true, false, false }, Case { false, true, false }, Case { false, false, true } })
    {
        mark.selected = c.selected;
        mark.hovered = c.hovered;
        scene.showAllReflections = c.showAll;
        scene.look.showReadouts = false; // the label does not move with the glow
        mark.reflectionCount = 3;
        mark.reflections[1] = { 4.0, -3.0, 0.5, -12.0 };
        mark.reflections[2] = { 1.0, 5.0, 3.0, -20.0 };
        const auto whole = paint ({ mark });
        const auto area = raysArea (mark, scene);
        int lit = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                if (whole.getPixelAt (x, y) != juce::Colours::black)
                {
                    ++lit;
                    ASSERT_TRUE (area.containsPoint (juce::Point<int> (x, y))) << x << ", " << y;
                }
        EXPECT_GT (lit, 100);

        // Painted through clips that take in parts of some rays and none of others.
        for (const juce::Rectangle<int> clip : { juce::Rectangle<int> (0, 0, 480, 600), juce::Rectangle<int> (560, 150, 90, 90),
                                                 juce::Rectangle<int> (700, 0, 300, 120), juce::Rectangle<int> (450, 470, 100, 60) })
        {
            juce::Image clipped (juce::Image::ARGB, 1000, 600, true);
            {
                juce::Graphics g (clipped);
                g.fillAll (juce::Colours::black);
                g.reduceClipRegion (clip);
                paintStageOverlays (g, { mark }, {}, scene);
            }
            // The renderer's edge tables round the pixels on a clip's own edge a little apart
            // (with or without anything left out); inside it every byte is the same.
            const auto inside = clip.reduced (1);
            for (int y = inside.getY(); y < inside.getBottom(); ++y)
                for (int x = inside.getX(); x < inside.getRight(); ++x)
                    ASSERT_EQ (clipped.getPixelAt (x, y), whole.getPixelAt (x, y)) << x << ", " << y;
        }
    }
    mark.selected = mark.hovered = scene.showAllReflections = false;
    EXPECT_TRUE (raysArea (mark, scene).isEmpty()) << "out of focus";
}

TEST_F (StageOverlaysTest, TheRaysInkChangesExactlyWhenTheirDrawingDoes)
{
    // A frame redraws a mark's rays only when their ink changes, so two glows with the same ink
    // must draw the same pixels, and two with another ink must not.
    mark.selected = true;
    mark.reflectionCount = 3;
    mark.reflections[1] = { 4.0, -3.0, 0.5, -12.0 };
    mark.reflections[2] = { 1.0, 5.0, 3.0, -20.0 };
    const auto drawn = [this] (float glow) {
        auto m = mark;
        m.glow = glow;
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        paintRaysAndRings (g, { m }, scene);
        return image;
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    struct Case { float from, to; int reflections; bool sameInk; };
    for (const auto c : { Case { 0.40f, 0.4004f, 3, true },  // less than a step of any alpha
                          Case { 0.40f, 0.45f, 3, false },   // the core's alpha moves
                          Case { 0.90f, 1.0f, 3, true },     // full strength from a glow of 0.7
                          Case { 0.0005f, 0.5f, 0, false },  // no rays, but the ring comes
                          Case { 0.5f, 0.6f, 0, true } })    // the ring alone does not fade
    {
        mark.reflectionCount = c.reflections;
        auto a = mark, b = mark;
        a.glow = c.from;
        b.glow = c.to;
        const bool sameInk = raysInk (a, scene) == raysInk (b, scene);
        EXPECT_EQ (sameInk, c.sameInk) << c.from << " to " << c.to;
        EXPECT_EQ (same (drawn (c.from), drawn (c.to)), sameInk) << c.from << " to " << c.to;
    }
}

TEST_F (StageOverlaysTest, LabelStandsBesideTheSpriteWhenItsRectangleIsKnown)
{
    mark.selected = true;
    mark.reflectionCount = 0;
    mark.spriteRect = { 580.0f, 120.0f, 40.0f, 60.0f }; // centre line at 150
    const auto image = paint ({ mark });
    EXPECT_GT (litPixels (image, { 625, 130, 100, 40 }), 10) << "right of the sprite, around its middle";
    EXPECT_EQ (litPixels (image, { 640, 185, 100, 30 }), 0) << "not beside the anchor";
}

TEST_F (StageOverlaysTest, HoveredSourceShowsRaysWithoutRingOrLabel)
{
    mark.hovered = true;
    const auto image = paint ({ mark });
    EXPECT_GT (litPixels (image, { 470, 245, 10, 10 }), 0);
    EXPECT_LT (image.getPixelAt (631, 200).getBrightness(), 0.05f);
    EXPECT_EQ (litPixels (image, { 620, 170, 100, 40 }), 0);
}

TEST_F (StageOverlaysTest, DarkOrUnfocusedOrUnprojectableSourcesDrawNothing)
{
    auto dark = mark;
    dark.selected = true;
    dark.glow = 0.001f;
    scene.look.showReadouts = false;
    EXPECT_EQ (litPixels (paint ({ dark }), { 0, 0, 1000, 600 }), 0) << "neither rays nor ring";

    EXPECT_EQ (litPixels (paint ({ mark }), { 0, 0, 1000, 600 }), 0) << "not in focus";

    auto nowhere = mark;
    nowhere.selected = true;
    nowhere.x = std::nan ("");
    nowhere.reflections[0].levelDb = std::nan ("");
    EXPECT_EQ (litPixels (paint ({ nowhere }), { 0, 0, 1000, 600 }), 0);
}

TEST_F (StageOverlaysTest, ReflectionsNearCeilingOrFloorAreHiddenAsTheLookSays)
{
    mark.hovered = true;
    struct Case { double height; bool hideCeiling, flatten, drawn; };
    const Case cases[] {
        { 3.99, true, false, false },  // the room look hides the ceiling
        { 3.99, false, false, true },
        { 0.02, true, false, true },   // the floor stays with the room look
        { 0.02, false, true, false },  // flattened: floor and ceiling both go
        { 3.99, false, true, false },
        { 1.5, false, true, true },
    };
    for (const auto& c : cases)
    {
        mark.reflections[0] = { -3.0, 0.0, c.height, -6.0 };
        scene.look.hideCeilingReflections = c.hideCeiling;
        scene.look.flattenReflections = c.flatten;
        EXPECT_EQ (litPixels (paint ({ mark }), { 470, 245, 10, 10 }) > 0, c.drawn) << c.height << " m";
    }
}

TEST_F (StageOverlaysTest, LinksAreDrawnWithAFloorOnTheirAmount)
{
    const LinkSegment link { -4.0, -2.0, 1.5, 4.0, -2.0, 1.5, 0.05f };
    const auto image = paint ({}, { link });
    const auto mid = image.getPixelAt (500, 400);
    EXPECT_GT (mid.getBrightness(), 0.1f) << "an amount below 0.2 still shows";
    EXPECT_EQ (litPixels (image, { 0, 0, 1000, 380 }), 0);
}

TEST (StageMissingArt, DarkFillWithTheTwoLinesInTheMiddle)
{
    juce::Image image (juce::Image::ARGB, 900, 500, true);
    {
        juce::Graphics g (image);
        paintMissingArt (g, 900, 500);
    }
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff050507u);
    EXPECT_EQ (image.getPixelAt (450, 120).getARGB(), 0xff050507u);
    int lit = 0;
    for (int y = 220; y < 280; ++y)
        for (int x = 170; x < 730; ++x)
            lit += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
    EXPECT_GT (lit, 200);
}
